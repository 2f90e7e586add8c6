/*
 * Tracks whether the cloud session is linked and drives the link row. Selecting the row while
 * linked raises an unlink confirmation; otherwise it starts linking through the link callback.
 * Confirming unlinks every account and refreshes the cached status in linked_.
 */
#include "interface/controllers/settings_view_controller.h"

#include <utility>

#include "cloud/db_session.h"

namespace app {

// session may be null, and a null session counts as unlinked everywhere.
VXSettingsViewController::VXSettingsViewController(cloud::DBSession* session,
                                                   std::function<void()> link)
    : session_(session), link_(std::move(link)) {
  refreshDropboxStatus();
}

void VXSettingsViewController::didSelectRow() {
  if (session_ && session_->isLinked()) {
    confirmationShown_ = true;
    return;
  }
  // The row is not refreshed here: linking ends later, in the login page.
  if (link_) link_();
}

void VXSettingsViewController::confirmUnlink() {
  // Does nothing unless didSelectRow raised the confirmation first, so an unprompted confirm
  // cannot unlink.
  if (!confirmationShown_) return;
  confirmationShown_ = false;
  if (session_) session_->unlinkAll();
  refreshDropboxStatus();
}

void VXSettingsViewController::cancelUnlink() { confirmationShown_ = false; }

// True only when the status differs from the last check, for example linked before unlinkAll and
// unlinked after it.
bool VXSettingsViewController::refreshDropboxStatus() {
  const bool linked = session_ && session_->isLinked();
  const bool changed = linked != linked_;
  linked_ = linked;
  return changed;
}

}  // namespace app
