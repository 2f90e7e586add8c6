#ifndef APP_CONTROLLERS_CONNECT_VIEW_CONTROLLER_H_
#define APP_CONTROLLERS_CONNECT_VIEW_CONTROLLER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ref_ptr.h"
#include "cloud/db_connect_controller.h"
#include "app/screen_controller.h"
#include "platform/event_loop.h"

namespace app {

class Application;
class VXDropboxService;
class VXProxyWebView;

// The storage service's web login as a presented screen ("dropbox-login"):
// the login controllers' navigation stack, each page shown in a frame whose
// every navigation passes through the application's own server. The server
// asks this screen whether a navigation may load (the login's rules), loads
// the allowed ones from the service and reports their end; the hand-back to
// "db-<key>://" never reaches the browser.
//
// Main loop only.
class VXConnectViewController : public ScreenController, public cloud::DBNavigator {
 public:
  VXConnectViewController();
  ~VXConnectViewController() override;

  // DBNavigator.
  void pushController(const RefPtr<cloud::DBConnectController>& controller, bool animated) override;
  void popController(bool animated) override;
  size_t controllerCount() const override { return stack_.size(); }
  void dismissModal(bool animated) override;

  // The page on top: the URL its frame shows and a serial that changes with
  // every load the login asks for.
  cloud::DBConnectController* top() const { return stack_.empty() ? nullptr : stack_.back().get(); }

  // The server's questions, for the page on top. shouldLoad: whether the
  // navigation to `url` loads in the frame (false: the login acted on it).
  bool shouldLoad(const std::string& url);
  void loadStarted();
  void loadFinished();
  void loadFailed(int code, const std::string& description);
  // The service's URL the frame is at (for resolving its links).
  const std::string& currentURL() const { return currentURL_; }
  void setCurrentURL(std::string url) { currentURL_ = std::move(url); }

  SnapshotJson snapshot() const override;
  std::string title() const override;
  [[nodiscard]] bool handle_action(const std::string& action, const SnapshotJson& args) override;
  void will_disappear() override;

  // Called by the page views when what the frame shows changes.
  void viewChanged() { state_changed(); }
  // For the page views, which may outlive the screen.
  platform::WeakPtr<VXConnectViewController> weak_ptr() const {
    return weak_factory_.get_weak_ptr();
  }

 private:
  std::vector<RefPtr<cloud::DBConnectController>> stack_;
  std::string currentURL_;
  bool dismissed_ = false;
  platform::WeakPtrFactory<VXConnectViewController> weak_factory_{this};  // Last.
};

// Linking as the application does it: the settings screen is the root the
// login is presented from, the application's alerts show the login's
// failures, and the hand-back goes to the storage service. There is no
// storage application on this system to open instead.
//
// Main loop only; the application and service must outlive it.
class VXLinking : public cloud::DBRootController, public cloud::DBAlertPresenter {
 public:
  VXLinking(Application& application, VXDropboxService& service);

  // vx_linkFromController: starts a link request.
  void link();

  void presentLogin(const RefPtr<cloud::DBConnectController>& controller,
                    bool formSheet,
                    bool animated) override;
  void show(const cloud::DBAlert& alert) override;

 private:
  Application& application_;
  VXDropboxService& service_;
  cloud::DBApplication platform_;
  cloud::DBConnectEnvironment env_;
  // The login screen presented last; its pages find it through this.
  platform::WeakPtr<VXConnectViewController> login_;
};

}  // namespace app

#endif  // APP_CONTROLLERS_CONNECT_VIEW_CONTROLLER_H_
