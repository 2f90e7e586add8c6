/*
 * Runs the storage service's web login as a screen and links the session through it.
 * VXConnectViewController is the navigator the login drives: it keeps the stack of connect
 * controllers, passes the server's load questions and reports to the one on top, and turns the top
 * page's frame into snapshot fields. Each page's VXProxyWebView loads nothing itself; it keeps the
 * URL, a load serial, visibility and a loading flag, and asks the screen to redraw. VXLinking
 * supplies the platform hooks and environment for a link, presents a fresh login screen when the
 * session asks, and shows the login's alerts. Answers to those alerts go to the page on top of the
 * current login.
 */
#include "app/controllers/connect_view_controller.h"

#include "base/logging.h"
#include "cloud/db_session.h"
#include "app/application.h"
#include "app/dropbox_service.h"
#include "app/localization.h"
#include "app/views/alert_view.h"
#include "platform/http_transport.h"

namespace app {

// The frame of one login page. It only records what the login asks of it;
// the page draws the frame from the screen's snapshot.
class VXProxyWebView : public cloud::DBWebView {
 public:
  // The pointer is weak because a page may outlive its screen; after that its changes reach no
  // screen.
  explicit VXProxyWebView(platform::WeakPtr<VXConnectViewController> screen)
      : screen_(std::move(screen)) {}

  // The timeout is ignored. The serial rises even when the URL repeats, so the snapshot differs
  // and the page loads the frame again: popController reloads the uncovered page's own URL, and
  // its serial goes from 3 to 4.
  void loadRequest(const std::string& url, double) override {
    url_ = url;
    ++serial_;
    changed();
  }
  // Only the screen sets loading, through setLoading when the server reports a start or an end;
  // stopLoading only clears the flag.
  void stopLoading() override { loading_ = false; }
  bool isLoading() const override { return loading_; }
  // The page's own styles are left alone: a desktop browser has no touch
  // callout to turn off.
  void evaluateJavaScript(const std::string&) override {}
  void setHidden(bool hidden) override {
    hidden_ = hidden;
    changed();
  }
  // The duration is ignored: the frame shows at once, and the screen redraws through setHidden.
  void fadeIn(double) override { setHidden(false); }

  const std::string& url() const { return url_; }
  uint64_t serial() const { return serial_; }
  bool hidden() const { return hidden_; }
  void setLoading(bool loading) { loading_ = loading; }

 private:
  void changed() {
    if (VXConnectViewController* screen = screen_.get())
      screen->viewChanged();
  }

  platform::WeakPtr<VXConnectViewController> screen_;
  std::string url_;
  uint64_t serial_ = 0;
  // A page starts hidden, so frame_hidden stays true until the login calls setHidden(false) or
  // fadeIn.
  bool hidden_ = true;
  bool loading_ = false;
};

namespace {

// Relies on each controller's web view being a VXProxyWebView, which is what VXLinking's
// makeWebView makes. A null controller gives null.
VXProxyWebView* web_view_of(cloud::DBConnectController* controller) {
  return controller ? static_cast<VXProxyWebView*>(controller->webView()) : nullptr;
}

}  // namespace

VXConnectViewController::VXConnectViewController() : ScreenController("dropbox-login") {}

// Clears each controller's navigator so that none calls back into a destroyed screen.
VXConnectViewController::~VXConnectViewController() {
  for (auto& controller : stack_)
    controller->setNavigator(nullptr);
}

void VXConnectViewController::pushController(const RefPtr<cloud::DBConnectController>& controller,
                                             bool) {
  // The navigator is set before viewDidLoad so the controller can push, pop or dismiss while it
  // loads.
  controller->setNavigator(this);
  stack_.push_back(controller);
  controller->viewDidLoad();
  state_changed();
}

void VXConnectViewController::popController(bool) {
  // The first page is never popped: with one controller or none, "back" does nothing.
  if (stack_.size() < 2)
    return;
  stack_.back()->viewDidUnload();
  stack_.back()->setNavigator(nullptr);
  stack_.pop_back();
  // The uncovered page asks its frame to load its last URL again; the new serial makes the page
  // show it.
  if (auto* view = web_view_of(top()))
    view->loadRequest(view->url(), 0);
  state_changed();
}

void VXConnectViewController::dismissModal(bool) {
  // Dismisses once only. dismissed_ also makes shouldLoad refuse every later navigation, including
  // one the login asks for after it dismissed.
  if (dismissed_)
    return;
  dismissed_ = true;
  if (application() != nullptr)
    application()->dismiss(this);
}

void VXConnectViewController::will_disappear() {
  // Unloads every page, not just the top one, but leaves the stack as it is.
  for (auto& controller : stack_)
    controller->viewDidUnload();
}

bool VXConnectViewController::shouldLoad(const std::string& url) {
  cloud::DBConnectController* controller = top();
  // No page on top, or a dismissed screen, means no navigation loads.
  if (controller == nullptr || dismissed_)
    return false;
  // The controller may dismiss this screen or push another page.
  RefPtr<cloud::DBConnectController> hold(controller);
  return controller->webViewShouldStartLoadWithRequest(url);
}

void VXConnectViewController::loadStarted() {
  // The flag is set before the controller hears of the start, so isLoading reads true inside its
  // callback.
  if (auto* view = web_view_of(top()))
    view->setLoading(true);
  if (top())
    top()->webViewDidStartLoad();
}

void VXConnectViewController::loadFinished() {
  if (auto* view = web_view_of(top()))
    view->setLoading(false);
  if (top())
    top()->webViewDidFinishLoad();
  state_changed();
}

void VXConnectViewController::loadFailed(int code, const std::string& description) {
  if (auto* view = web_view_of(top()))
    view->setLoading(false);
  // Without a network a name never resolves: this system tells no more
  // than that, where a phone would report that it is offline.
  if (code == platform::kURLErrorCannotFindHost)
    code = platform::kURLErrorNotConnectedToInternet;
  if (top())
    top()->webViewDidFailLoadWithError(platform::kURLErrorDomain, code, description);
  state_changed();
}

SnapshotJson VXConnectViewController::snapshot() const {
  // Titles run from the first page to the top; back_title is the one under the top: stack [A, B,
  // C] gives pages [A, B, C] and back_title B.
  SnapshotJson pages = SnapshotJson::array();
  for (const auto& controller : stack_)
    pages.push(SnapshotJson(controller->title()));
  cloud::DBConnectController* controller = top();
  VXProxyWebView* view = web_view_of(controller);
  // With an empty stack there is no cancel title, the frame fields are null, and frame_hidden is
  // true.
  return SnapshotJson::object({
      {"pages", pages},
      {"cancel_title", controller && controller->hasCancelButton()
                           ? SnapshotJson(localized_string("Cancel"))
                           : SnapshotJson()},
      {"back_title",
       stack_.size() > 1 ? SnapshotJson(stack_[stack_.size() - 2]->title()) : SnapshotJson()},
      {"frame_serial", view ? SnapshotJson(view->serial()) : SnapshotJson()},
      {"frame_url", view ? SnapshotJson(view->url()) : SnapshotJson()},
      {"frame_hidden", view ? view->hidden() : true},
  });
}

std::string VXConnectViewController::title() const {
  // "Dropbox" is the title only while the stack is empty.
  return top() ? top()->title() : std::string("Dropbox");
}

bool VXConnectViewController::handle_action(const std::string& action, const SnapshotJson&) {
  if (action == "cancel") {
    if (top())
      top()->cancel();
    // "cancel" counts as handled even with no page to cancel.
    return true;
  }
  if (action == "back") {
    popController(true);
    return true;
  }
  return false;
}

VXLinking::VXLinking(Application& application, VXDropboxService& service)
    : application_(application), service_(service) {
  cloud::DBSession* session = service_.session();
  // Without a session no scheme is set, and link() then does nothing.
  if (session)
    platform_.urlSchemes = {session->appScheme()};
  // No URL counts as openable, so the login never hands over to another application.
  platform_.canOpenURL = [](const std::string&) { return false; };
  platform_.openURL = [](const std::string& url) {
    // Store links of the service's login lead nowhere on this system.
    CV_LOG(kInfo) << "Not opening a store link outside the application";
  };
  // A hand-back the login opens this way goes to the service, whose answer is returned.
  platform_.openURLSourceApplication = [this](const std::string& url, const std::string&) {
    return service_.handleOpenURL(url);
  };
  platform_.localizedString = [](const std::string& english) { return localized_string(english); };
  // env_ points into this object's own platform_, so the environment is usable only while this
  // VXLinking lives.
  env_.application = &platform_;
  env_.alerts = this;
  // A login's pages are made as it loads them, on the screen presented for
  // it last.
  env_.makeWebView = [this] { return std::make_unique<VXProxyWebView>(login_); };
}

void VXLinking::link() {
  cloud::DBSession* session = service_.session();
  if (session == nullptr)
    return;
  // The link takes its endpoints from the service's network context.
  session->linkFromController(this, env_, service_.networkContext().endpoints);
}

void VXLinking::presentLogin(const RefPtr<cloud::DBConnectController>& controller, bool, bool) {
  auto screen = std::make_unique<VXConnectViewController>();
  VXConnectViewController* login = screen.get();
  // login_ is set before the push because pushController calls viewDidLoad. A page made then
  // through makeWebView must already find this screen.
  login_ = login->weak_ptr();
  application_.present(std::move(screen));
  login->pushController(controller, false);
}

void VXLinking::show(const cloud::DBAlert& alert) {
  std::vector<std::string> others = alert.otherButtons;
  // With no cancel button given, the alert's cancel button reads the localised "OK".
  const std::string cancel = alert.cancelButton.value_or(localized_string("OK"));
  AlertView::DismissBlock on_dismiss;
  AlertView::CancelBlock on_cancel;
  if (alert.hasDelegate) {
    // The login on top hears the answer, as its alert's delegate.
    Application* application = &application_;
    auto answer = [application](int index) {
      // The screen is looked up by name when the answer comes, so an answer after the login has
      // closed reaches no page.
      auto* screen = application->find<VXConnectViewController>("dropbox-login");
      if (screen && screen->top())
        screen->top()->alertViewClickedButtonAtIndex(index);
    };
    // Cancel is index 0, and the other buttons follow from 1: the first other button (0) is
    // answered as 1.
    on_dismiss = [answer](int other) { answer(other + 1); };
    on_cancel = [answer] { answer(0); };
  }
  application_.show_alert(
      AlertView::make(alert.title, alert.message, cancel, others, on_dismiss, on_cancel));
}

}  // namespace app
