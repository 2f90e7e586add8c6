#ifndef CLOUD_DB_CONNECT_CONTROLLER_H_
#define CLOUD_DB_CONNECT_CONTROLLER_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ref_ptr.h"
#include "base/refcountable.h"
#include "platform/sequence_checker.h"

namespace cloud {

class DBConnectController;
class DBSession;

// The application as linking sees it: the URL schemes it is registered
// for, opening URLs outside, and its delegate's two ways of taking a URL
// handed back to it. Empty functions are calls the application does not
// offer. A plain value.
struct DBApplication {
  std::vector<std::string> urlSchemes;
  // The large-screen form (the login shows as a sheet and turns freely).
  bool isPad = false;
  std::function<bool(const std::string& url)> canOpenURL;
  std::function<void(const std::string& url)> openURL;
  // application:openURL:sourceApplication:annotation:
  std::function<bool(const std::string& url, const std::string& sourceApplication)>
      openURLSourceApplication;
  // application:handleOpenURL:
  std::function<bool(const std::string& url)> handleOpenURL;
  // The application's own localisation, keyed by the English text; none
  // shows the English text.
  std::function<std::string(const std::string& english)> localizedString;
};

// The page view of one login controller (the screen side fills it in).
class DBWebView {
 public:
  virtual ~DBWebView() = default;
  // Loads the page, from the cache when it holds it.
  virtual void loadRequest(const std::string& url, double timeoutInterval) = 0;
  virtual void stopLoading() = 0;
  virtual bool isLoading() const = 0;
  virtual void evaluateJavaScript(const std::string& script) = 0;
  virtual void setHidden(bool hidden) = 0;
  // Shows the view with a fade of the given length (ease-in).
  virtual void fadeIn(double seconds) = 0;
};

// The navigation stack the login is presented in.
class DBNavigator {
 public:
  virtual ~DBNavigator() = default;
  virtual void pushController(const RefPtr<DBConnectController>& controller, bool animated) = 0;
  virtual void popController(bool animated) = 0;
  virtual size_t controllerCount() const = 0;
  // Ends the modal presentation of the whole stack.
  virtual void dismissModal(bool animated) = 0;
};

// An alert: a title, a message and its buttons; with a delegate its taps
// come back through alertViewClickedButtonAtIndex (cancel is index 0).
struct DBAlert {
  std::string title;
  std::string message;
  std::optional<std::string> cancelButton;
  std::vector<std::string> otherButtons;
  bool hasDelegate = false;
};

class DBAlertPresenter {
 public:
  virtual ~DBAlertPresenter() = default;
  virtual void show(const DBAlert& alert) = 0;
  // The alert on screen loses its delegate (it is being replaced).
  virtual void clearDelegate() {}
};

// The screen a link request starts from.
class DBRootController {
 public:
  virtual ~DBRootController() = default;
  // Presents the controller inside a new navigation stack, modally; the
  // implementation gives the controller its navigator.
  virtual void presentLogin(const RefPtr<DBConnectController>& controller,
                            bool formSheet,
                            bool animated) = 0;
  virtual bool shouldAutorotateToInterfaceOrientation(int orientation) const { return true; }
};

// What every login controller of one link works with; borrowed, it must
// outlive them.
struct DBConnectEnvironment {
  DBApplication* application = nullptr;
  DBAlertPresenter* alerts = nullptr;
  std::function<std::unique_ptr<DBWebView>()> makeWebView;
};

// The service's web login, as decisions without a screen: which page
// loads where, when the application gets its link reply, what a failed
// load shows. A screen drives it by forwarding its web view's and alert's
// events; the controller answers through the web view, the navigator, the
// alert presenter and the application.
//
// Reference counted (not atomically). Main thread only (the thread that
// made it); checked.
class DBConnectController : public Refcountable {
 public:
  // The service's application, named as the source of a handed-over URL.
  static constexpr const char* kSourceApplication = "com.getdropbox.Dropbox";
  static constexpr double kTimeoutInterval = 20.0;

  // initWithUrl:fromController:session:; null session means the shared one.
  static RefPtr<DBConnectController> initWithUrl(const std::string& url,
                                                 DBRootController* root,
                                                 DBSession* session,
                                                 DBConnectEnvironment& env);

  const std::string& url() const { return url_; }
  const std::string& title() const { return title_; }
  void setTitle(std::string title) { title_ = std::move(title); }
  // The navigation item's Cancel button (the first page only).
  bool hasCancelButton() const { return hasCancelButton_; }
  bool hasLoaded() const { return hasLoaded_; }
  const std::optional<DBAlert>& alertView() const { return alertView_; }
  DBWebView* webView() const { return webView_.get(); }
  DBNavigator* navigator() const { return navigator_; }
  // Set by whoever puts the controller on a stack; borrowed.
  void setNavigator(DBNavigator* navigator) { navigator_ = navigator; }

  void viewDidLoad();
  void viewDidUnload();
  bool shouldAutorotateToInterfaceOrientation(int orientation) const;
  void loadRequest();
  // Hands a URL to the application's delegate; false when it takes none.
  bool openUrl(const std::string& url);
  void cancelAnimated(bool animated);
  void cancel() { cancelAnimated(true); }
  void dismissAnimated(bool animated);
  void dismiss() { dismissAnimated(true); }

  // The web view's events.
  void webViewDidStartLoad();
  void webViewDidFinishLoad();
  void webViewDidFailLoadWithError(const std::string& domain,
                                   int code,
                                   const std::string& description);
  // Whether the page may load here.
  bool webViewShouldStartLoadWithRequest(const std::string& url);
  // The alert's answer: 0 the cancel button, 1 "Retry".
  void alertViewClickedButtonAtIndex(int index);

 protected:
  ~DBConnectController() override;

 private:
  DBConnectController(std::string url,
                      DBRootController* root,
                      DBSession* session,
                      DBConnectEnvironment& env);
  std::string localized(const std::string& english) const;

  std::string url_;
  DBRootController* rootController_;
  RefPtr<DBSession> session_;
  DBConnectEnvironment& env_;
  DBNavigator* navigator_ = nullptr;
  std::unique_ptr<DBWebView> webView_;
  std::optional<DBAlert> alertView_;
  std::string title_ = "Dropbox";
  bool hasCancelButton_ = true;
  bool hasLoaded_ = false;
  platform::SequenceChecker sequence_checker_;
};

}  // namespace cloud

#endif  // CLOUD_DB_CONNECT_CONTROLLER_H_
