/*
 * Drives the settings row for the storage-service link. didSelectRow() either starts linking
 * through link_ or, when already linked, raises confirmationShown_. handle_action() turns that
 * flag into an alert whose answers reach confirmUnlink() or cancelUnlink() through a weak pointer.
 * linked_ caches the session's state, and refreshDropboxStatus() updates it at construction, on
 * appearing and after an unlink, signalling only when the value flips.
 */
#include "app/controllers/settings_view_controller.h"

#include <utility>

#include "cloud/db_session.h"
#include "app/application.h"
#include "app/localization.h"
#include "app/views/alert_view.h"

namespace app {

VXSettingsViewController::VXSettingsViewController(cloud::DBSession* session,
                                                   std::function<void()> link)
    : ScreenController("settings"), session_(session), link_(std::move(link)) {
  // A null session counts as unlinked, so linked_ is settled before the first snapshot.
  refreshDropboxStatus();
}

VXSettingsViewController::~VXSettingsViewController() = default;

void VXSettingsViewController::didSelectRow() {
  if (session_ && session_->isLinked()) {
    // Only flags the confirmation; handle_action() shows the alert.
    confirmationShown_ = true;
    return;
  }
  // The row is not refreshed here: linking ends later, in the login page.
  if (link_)
    link_();
}

void VXSettingsViewController::confirmUnlink() {
  // An answer with no confirmation pending, such as a second answer, does nothing.
  if (!confirmationShown_)
    return;
  confirmationShown_ = false;
  if (session_)
    session_->unlinkAll();
  refreshDropboxStatus();
}

void VXSettingsViewController::cancelUnlink() {
  confirmationShown_ = false;
}

bool VXSettingsViewController::refreshDropboxStatus() {
  const bool linked = session_ && session_->isLinked();
  // For example, linking makes linked true against a cached false: state_changed() fires once, and
  // a repeated call returns false.
  const bool changed = linked != linked_;
  linked_ = linked;
  if (changed)
    state_changed();
  return changed;
}

void VXSettingsViewController::will_appear() {
  refreshDropboxStatus();
}

SnapshotJson VXSettingsViewController::snapshot() const {
  return SnapshotJson::object({
      {"row_title", localized_string(rowTitle())},
      {"linked", linked_},
      {"close_title", localized_string("Close")},
  });
}

std::string VXSettingsViewController::title() const {
  return localized_string("Settings");
}

bool VXSettingsViewController::handle_action(const std::string& action, const SnapshotJson& args) {
  if (action == "close") {
    if (application() != nullptr)
      application()->dismiss(this);
    return true;
  }
  if (action == "visible") {
    applicationDidBecomeActive();
    return true;
  }
  if (action != "select-row")
    return false;
  didSelectRow();
  if (confirmationShown_ && application() != nullptr) {
    // Alert answers that arrive after the screen is gone do nothing.
    auto with_screen = [weak = weak_factory_.get_weak_ptr()](auto call) {
      if (VXSettingsViewController* self = weak.get())
        call(*self);
    };
    // "No" is the cancel button and "Yes" the only other, so the button index is ignored.
    application()->show_alert(AlertView::make(
        localized_string(kConfirmTitle), localized_string(kConfirmMessage),
        localized_string(kConfirmNo), {localized_string(kConfirmYes)},
        [with_screen](int) { with_screen([](VXSettingsViewController& s) { s.confirmUnlink(); }); },
        [with_screen] { with_screen([](VXSettingsViewController& s) { s.cancelUnlink(); }); }));
  }
  // "select-row" counts as handled whether or not an alert was shown.
  return true;
}

}  // namespace app
