#ifndef APP_CONTROLLERS_SETTINGS_VIEW_CONTROLLER_H_
#define APP_CONTROLLERS_SETTINGS_VIEW_CONTROLLER_H_

#include <functional>
#include <memory>
#include <string>

#include "app/screen_controller.h"
#include "platform/event_loop.h"

namespace cloud {
class DBSession;
}

namespace app {

// The settings screen's logic: one row, the storage account. Its title
// follows the session's link state as of the last refresh, which happens
// when the screen appears, when the page becomes visible again (linking ends
// in a login page), after an unlink and when the link state changes.
// Tapping the row links when no account is linked, and asks for
// confirmation before unlinking every account when one is.
//
// As a screen ("settings", presented and closed with its Close button) the
// confirmation is an alert of the application, and the page says when it
// became visible again.
//
// Called on the application's main loop only. The session must outlive the
// controller.
class VXSettingsViewController : public ScreenController {
 public:
  // The confirmation's texts (bundle-localisation keys, which are also the
  // English texts).
  static constexpr const char* kLinkTitle = "Link to Dropbox";
  static constexpr const char* kUnlinkTitle = "Unlink from Dropbox";
  static constexpr const char* kConfirmTitle = "Confirm Unlink";
  static constexpr const char* kConfirmMessage =
      "Are you sure you want to unlink Dropbox?\n\n"
      "Your existing Corvalane results in Dropbox will not be touched.";
  static constexpr const char* kConfirmNo = "No";
  static constexpr const char* kConfirmYes = "Yes";

  // `link` starts a link request (the row's tap when nothing is linked).
  VXSettingsViewController(cloud::DBSession* session, std::function<void()> link);
  ~VXSettingsViewController() override;

  // The row title's key as of the last refresh.
  const char* rowTitle() const { return linked_ ? kUnlinkTitle : kLinkTitle; }
  bool confirmationShown() const { return confirmationShown_; }

  // The page became visible or the application active again.
  void applicationDidBecomeActive() { refreshDropboxStatus(); }
  void didSelectRow();
  // The confirmation's answers: "Yes" (dismiss with index 0) and "No".
  void confirmUnlink();
  void cancelUnlink();
  // Reads the link state again; true when the row's title changed.
  bool refreshDropboxStatus();

  SnapshotJson snapshot() const override;
  std::string title() const override;
  [[nodiscard]] bool handle_action(const std::string& action, const SnapshotJson& args) override;
  void did_appear() override { refreshDropboxStatus(); }
  void will_appear() override;

 private:
  cloud::DBSession* session_;
  std::function<void()> link_;
  bool linked_ = false;
  bool confirmationShown_ = false;
  // Last: the confirmation's blocks reach only a screen that is still there.
  platform::WeakPtrFactory<VXSettingsViewController> weak_factory_{this};
};

}  // namespace app

#endif  // APP_CONTROLLERS_SETTINGS_VIEW_CONTROLLER_H_
