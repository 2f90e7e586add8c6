/*
 * Tests the settings screen's single account row against a session backed by in-memory secrets and
 * preferences. When unlinked, a tap calls the link callback without asking. When linked, a tap
 * asks for confirmation, and only confirming unlinks. The row title is refreshed on appearance or
 * on becoming active, not when the session changes under it.
 */
#include "app/controllers/settings_view_controller.h"

#include <gtest/gtest.h>

#include "cloud/db_keychain.h"
#include "cloud/db_session.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"

namespace app {
namespace {

class SettingsViewControllerTest : public testing::Test {
 protected:
  SettingsViewControllerTest() {
    // Set before the session is created. The destructor resets it to null, so no later test keeps
    // a pointer to this store, which dies with the fixture.
    cloud::DBKeychain::setSecretStore(&secrets_);
    session_ = cloud::DBSession::create("key", "secret", cloud::kDBRootAppFolder, &defaults_);
  }
  ~SettingsViewControllerTest() override { cloud::DBKeychain::setSecretStore(nullptr); }

  // Simulates a link finishing outside the screen by giving the session an access token; the
  // controller is not told.
  void link() { session_->updateAccessToken("token", "token-secret", "4711"); }

  platform::MemorySecretStore secrets_;
  platform::MemoryPreferences defaults_;
  RefPtr<cloud::DBSession> session_;
  // Counts calls of the link callback each controller is given.
  int links_ = 0;
};

TEST_F(SettingsViewControllerTest, UnlinkedTapLinksWithoutConfirmation) {
  VXSettingsViewController settings(session_.get(), [&] { ++links_; });
  EXPECT_STREQ(settings.rowTitle(), "Link to Dropbox");
  settings.didSelectRow();
  EXPECT_EQ(links_, 1);
  EXPECT_FALSE(settings.confirmationShown());
  // Linking ends elsewhere; the row follows once the page is back.
  link();
  EXPECT_STREQ(settings.rowTitle(), "Link to Dropbox");
  // Only this refresh picks up the link made above; until then the title still shows the unlinked
  // state.
  settings.applicationDidBecomeActive();
  EXPECT_STREQ(settings.rowTitle(), "Unlink from Dropbox");
}

TEST_F(SettingsViewControllerTest, NoKeepsTheAccountYesUnlinksAtOnce) {
  link();
  VXSettingsViewController settings(session_.get(), [&] { ++links_; });
  // Appearing reads the session's linked state, which gives the unlink title.
  settings.did_appear();
  EXPECT_STREQ(settings.rowTitle(), "Unlink from Dropbox");

  settings.didSelectRow();
  EXPECT_TRUE(settings.confirmationShown());
  // Cancelling hides the prompt and leaves the session linked.
  settings.cancelUnlink();
  EXPECT_FALSE(settings.confirmationShown());
  EXPECT_TRUE(session_->isLinked());
  EXPECT_STREQ(settings.rowTitle(), "Unlink from Dropbox");

  settings.didSelectRow();
  settings.confirmUnlink();
  EXPECT_FALSE(session_->isLinked());
  EXPECT_STREQ(settings.rowTitle(), "Link to Dropbox");
  // Neither cancelling nor unlinking calls the link callback.
  EXPECT_EQ(links_, 0);
  // The stored item went with the accounts.
  std::string data;
  EXPECT_EQ(secrets_.find(cloud::DBKeychain::serviceName(), &data), platform::kSecretItemNotFound);
}

}  // namespace
}  // namespace app
