/*
 * Drives the login web page that links the app to the storage service. The controller loads url_
 * into a hidden web view and shows it once loading finishes. It watches every navigation: a URL
 * with the app's own scheme goes to the application and the page closes, store links open outside
 * and cancel the login, and other pages are pushed as new controllers sharing this session,
 * navigator and environment. A load failure raises an alert; Retry reloads, and the cancel button
 * pops a controller or cancels the login. Every entry point checks it runs on one sequence, and
 * webView_ is set in viewDidLoad and reset in viewDidUnload.
 */
#include "cloud/db_connect_controller.h"

#include "cloud/db_link_helpers.h"
#include "cloud/db_log.h"
#include "cloud/db_request.h"
#include "cloud/db_service.h"
#include "cloud/db_session.h"
#include "cloud/url.h"
#include "platform/http_transport.h"

namespace cloud {

namespace {

// Both helpers do nothing when no network request delegate is registered.
void network_started() {
  if (DBNetworkRequestDelegate* delegate = DBRequest::networkRequestDelegate()) {
    delegate->networkRequestStarted();
  }
}

void network_stopped() {
  if (DBNetworkRequestDelegate* delegate = DBRequest::networkRequestDelegate()) {
    delegate->networkRequestStopped();
  }
}

// A URL that does not parse gives an empty scheme.
std::string scheme_of(const std::string& url) {
  std::optional<URL> parsed = URL::URLWithString(url);
  return parsed ? parsed->scheme() : std::string();
}

}  // namespace

RefPtr<DBConnectController> DBConnectController::initWithUrl(const std::string& url,
                                                             DBRootController* root,
                                                             DBSession* session,
                                                             DBConnectEnvironment& env) {
  // A null session means the shared session.
  return adopt_ref(
      new DBConnectController(url, root, session ? session : DBSession::sharedSession(), env));
}

DBConnectController::DBConnectController(std::string url,
                                         DBRootController* root,
                                         DBSession* session,
                                         DBConnectEnvironment& env)
    : url_(std::move(url)), rootController_(root), session_(session), env_(env) {}

// Stops any load still running and clears the alert's delegate, so no button callback reaches the
// destroyed controller.
DBConnectController::~DBConnectController() {
  if (webView_ && webView_->isLoading())
    webView_->stopLoading();
  if (alertView_ && env_.alerts)
    env_.alerts->clearDelegate();
}

// Falls back to the English text when there is no localizer or it returns an empty string.
std::string DBConnectController::localized(const std::string& english) const {
  if (env_.application && env_.application->localizedString) {
    std::string text = env_.application->localizedString(english);
    if (!text.empty())
      return text;
  }
  return english;
}

// The view starts hidden; webViewDidFinishLoad fades it in.
void DBConnectController::viewDidLoad() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  webView_ = env_.makeWebView();
  webView_->setHidden(true);
  loadRequest();
}

void DBConnectController::viewDidUnload() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  if (webView_ && webView_->isLoading())
    webView_->stopLoading();
  webView_.reset();
}

// On a pad any orientation is allowed. Otherwise the root controller decides, and with no root
// every orientation is allowed.
bool DBConnectController::shouldAutorotateToInterfaceOrientation(int orientation) const {
  if (env_.application && env_.application->isPad)
    return true;
  return rootController_ ? rootController_->shouldAutorotateToInterfaceOrientation(orientation)
                         : true;
}

void DBConnectController::loadRequest() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  if (webView_)
    webView_->loadRequest(url_, kTimeoutInterval);
}

// Tries the source-application entry point first, then handleOpenURL. Returns false, after
// logging, only when the application has neither.
bool DBConnectController::openUrl(const std::string& url) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  DBApplication* app = env_.application;
  if (app && app->openURLSourceApplication) {
    app->openURLSourceApplication(url, kSourceApplication);
    return true;
  }
  if (app && app->handleOpenURL) {
    app->handleOpenURL(url);
    return true;
  }
  DBLogError(
      "DropboxSDK: app delegate does not implement "
      "application:openURL:sourceApplication:annotation:");
  return false;
}

// Dismisses first, then reports the cancel to the app through "<appScheme>://<API
// version>/cancel".
void DBConnectController::cancelAnimated(bool animated) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  dismissAnimated(animated);
  openUrl(session_->appScheme() + "://" + kDBDropboxAPIVersion + "/cancel");
}

void DBConnectController::dismissAnimated(bool animated) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  if (webView_ && webView_->isLoading())
    webView_->stopLoading();
  if (navigator_)
    navigator_->dismissModal(animated);
}

void DBConnectController::webViewDidStartLoad() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  network_started();
}

// Sets hasLoaded_, which makes any later failure alert a single OK button because the page is
// already on screen.
void DBConnectController::webViewDidFinishLoad() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // No callout menu and no text selection on the login page.
  webView_->evaluateJavaScript("document.documentElement.style.webkitTouchCallout = \"none\";");
  webView_->evaluateJavaScript("document.documentElement.style.webkitUserSelect = \"none\";");
  webView_->fadeIn(0.25);
  webView_->setHidden(false);
  hasLoaded_ = true;
  network_stopped();
}

void DBConnectController::webViewDidFailLoadWithError(const std::string& domain,
                                                      int code,
                                                      const std::string& description) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // network_stopped runs before the early return, so every started load is balanced, cancelled
  // ones included.
  network_stopped();
  // A load replaced by another, or cancelled, is no failure.
  if ((domain == "WebKitErrorDomain" && code == 102) ||
      (domain == platform::kURLErrorDomain && code == platform::kURLErrorCancelled)) {
    return;
  }
  DBLogWarning("DropboxSDK: error loading DBConnectController - %s", description.c_str());

  // These defaults cover every error; only three URL error codes get their own wording.
  std::string title = "Unknown Error Occurred";
  std::string message = "There was an error loading Dropbox. Please try again.";
  if (domain == platform::kURLErrorDomain) {
    if (code == platform::kURLErrorNotConnectedToInternet) {
      title = "No internet connection";
      message = "Try again once you have an internet connection.";
    } else if (code == platform::kURLErrorTimedOut ||
               code == platform::kURLErrorCannotConnectToHost) {
      title = "Internet connection lost";
      message = "Please try again.";
    }
  }
  DBAlert alert;
  alert.title = localized(title);
  alert.message = localized(message);
  // Before the first successful load the alert offers Cancel and Retry, with this controller as
  // its delegate. Afterwards it only informs, with one OK button.
  if (hasLoaded_) {
    alert.cancelButton = localized("OK");
  } else {
    alert.hasDelegate = true;
    alert.cancelButton = localized("Cancel");
    alert.otherButtons = {localized("Retry")};
  }
  // The earlier alert's delegate is cleared before it is replaced, so its buttons can no longer
  // reach this controller.
  if (alertView_ && env_.alerts)
    env_.alerts->clearDelegate();
  alertView_ = alert;
  if (env_.alerts)
    env_.alerts->show(alert);
}

bool DBConnectController::webViewShouldStartLoadWithRequest(const std::string& url) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // Each branch that returns false stops the web view from loading that URL itself.
  const std::string scheme = scheme_of(url);
  if (scheme == session_->appScheme()) {
    // The app's own scheme carries the login result. If it was handed on but the session is still
    // not linked, the app did not pass it to the session.
    if (openUrl(url) && !session_->isLinked()) {
      DBLogError(
          "DropboxSDK: credentials not saved. Make sure you call -[DBSession "
          "handleOpenUrl:] in your app delegate's "
          "application:openURL:sourceApplication:annotation: method");
    }
    dismiss();
    return false;
  }
  // Store links open outside the app and end the login without animation.
  if (scheme == "itms-apps") {
    if (env_.application && env_.application->openURL)
      env_.application->openURL(url);
    cancelAnimated(false);
    return false;
  }
  // A URL with the same path as this controller's own is loaded in place; any other page gets a
  // new controller pushed on the navigator.
  if (dbPathComponents(url) == dbPathComponents(url_))
    return true;

  RefPtr<DBConnectController> next =
      DBConnectController::initWithUrl(url, rootController_, nullptr, env_);
  // Replaces the shared session that initWithUrl picked for null with this controller's session.
  next->session_ = session_;
  std::optional<URL> parsed = URL::URLWithString(url);
  const std::map<std::string, std::string> fields =
      dictionaryWithQueryString(parsed ? parsed->query() : std::nullopt);
  auto embedTitle = fields.find("embed_title");
  // The title comes from the embed_title query field, otherwise from this controller's title;
  // pushed pages get no cancel button.
  next->title_ = embedTitle != fields.end() ? embedTitle->second : title_;
  next->hasCancelButton_ = false;
  next->navigator_ = navigator_;
  if (navigator_)
    navigator_->pushController(next, true);
  return false;
}

void DBConnectController::alertViewClickedButtonAtIndex(int index) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // Index 0 is the cancel button ("OK" or "Cancel"), and any other index is Retry and reloads.
  // With two or more controllers the top one is popped; otherwise the whole login is cancelled.
  if (index == 0) {
    if (navigator_ && navigator_->controllerCount() >= 2) {
      navigator_->popController(true);
    } else {
      cancel();
    }
  } else {
    loadRequest();
  }
  // Cleared once the button is handled, so the next failure and the destructor find no pending
  // alert.
  alertView_.reset();
}

}  // namespace cloud
