/*
 * Tests VXDropboxService: its count of active network requests, and an indicator handler that
 * fires only when that count leaves or returns to zero. It also tests that warmup installs a
 * shared session and request delegate, and how the connect tag and link-request URL are built. The
 * fixture points DBKeychain at an in-memory secret store before each test. On destruction it
 * clears the shared session and the store, so no test sees another's session.
 */
#include "interface/dropbox_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "cloud/db_keychain.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"
#include "support/command_output.h"
#include "support/scoped_temp_dir.h"

namespace app {
namespace {

class DropboxServiceTest : public testing::Test {
 protected:
  // Set in the constructor so the store is in place before any test body runs.
  DropboxServiceTest() { cloud::DBKeychain::setSecretStore(&secrets_); }
  ~DropboxServiceTest() override {
    // warmup makes the test's session the shared one; resetting it here keeps that session from
    // reaching later tests.
    cloud::DBSession::setSharedSession(nullptr);
    cloud::DBKeychain::setSecretStore(nullptr);
  }

  // App-folder root with fixed key and secret; after warmup this root reads back from the session
  // as "sandbox".
  cloud::DBAppSettings settings() {
    cloud::DBAppSettings s;
    s.appKey = "testkey0000001";
    s.appSecret = "testsecret00001";
    s.root = cloud::kDBRootAppFolder;
    return s;
  }

  platform::MemorySecretStore secrets_;
  platform::MemoryPreferences defaults_;
};

TEST_F(DropboxServiceTest, IndicatorFollowsTheCountAtItsEdgesOnly) {
  VXDropboxService service;
  std::vector<bool> shown;
  service.setIndicatorHandler([&](bool visible) { shown.push_back(visible); });
  // Two loads that overlap show the indicator once and hide it at the end.
  service.networkRequestStarted();
  // The count is now 2. One stop leaves 1, so the indicator stays shown; the handler sees only
  // true at the first start and false at the last stop.
  service.networkRequestStarted();
  service.networkRequestStopped();
  EXPECT_TRUE(service.networkActivityIndicatorVisible());
  service.networkRequestStopped();
  EXPECT_EQ(shown, (std::vector<bool>{true, false}));
  EXPECT_EQ(service.activeRequestCount(), 0);
}

TEST_F(DropboxServiceTest, CountNeverGoesBelowZero) {
  VXDropboxService service;
  std::vector<bool> shown;
  service.setIndicatorHandler([&](bool visible) { shown.push_back(visible); });
  // Stops at a count of zero leave it at zero and never call the handler.
  service.networkRequestStopped();
  service.networkRequestStopped();
  EXPECT_EQ(service.activeRequestCount(), 0);
  EXPECT_TRUE(shown.empty());
  // A start after the stray stops still shows the indicator.
  service.networkRequestStarted();
  EXPECT_EQ(service.activeRequestCount(), 1);
  EXPECT_EQ(shown, (std::vector<bool>{true}));
}

TEST_F(DropboxServiceTest, WarmupInstallsTheSharedSession) {
  VXDropboxService service;
  EXPECT_EQ(service.session(), nullptr);
  // Before warmup there is no session. Afterwards the service's session is the shared one, and the
  // service is both its delegate and DBRequest's network delegate.
  service.warmup(settings(), &defaults_);
  ASSERT_NE(service.session(), nullptr);
  EXPECT_EQ(cloud::DBSession::sharedSession(), service.session());
  EXPECT_EQ(service.session()->delegate(), &service);
  EXPECT_EQ(cloud::DBRequest::networkRequestDelegate(), &service);
  EXPECT_EQ(service.session()->root(), "sandbox");
  EXPECT_FALSE(service.session()->isLinked());
}

// The tag against the openssl command's SHA-1 of the same secret.
TEST_F(DropboxServiceTest, ConnectTagIsTheDigestsLastWordInHex) {
  // The loop covers two ordinary secrets and an empty one.
  for (const std::string secret : {"hd3pvx9u2nlc6sf", "testsecret00001", ""}) {
    const std::string digest =
        test::command_output("printf '%s' '" + secret + "' | openssl dgst -sha1 -r | cut -c1-40");
    ASSERT_EQ(digest.size(), 40u);
    // Hex digits 32 to 39 are the digest's last 32-bit word. Printing it with %lx drops leading
    // zeros, so a tail "00ab12cd" gives "ab12cd"; nine bytes fit eight digits and the terminator.
    const unsigned long tail = std::stoul(digest.substr(32), nullptr, 16);
    char expected[9];
    std::snprintf(expected, sizeof(expected), "%lx", tail);
    EXPECT_EQ(vx_connect_tag(secret), expected) << secret;
  }
}

TEST_F(DropboxServiceTest, LinkRequestFieldsAndNonce) {
  VXDropboxService service;
  service.warmup(settings(), &defaults_);
  // With no user, the URL carries the app key, the tag of the app secret, the nonce as state, and
  // easl=1. The 36-character nonce is also written to the preferences.
  const VXLinkRequest first = vx_link_request(*service.session(), std::nullopt, "web.example", defaults_);
  EXPECT_EQ(first.url, "https://web.example/1/connect_login?k=testkey0000001&s=" +
                           vx_connect_tag("testsecret00001") + "&state=" + first.nonce + "&easl=1");
  EXPECT_EQ(first.nonce.size(), 36u);
  EXPECT_EQ(defaults_.string_for_key(kVXLinkNoncePreference), first.nonce);

  // Each request writes a new nonce; "unknown" sends no user; a real id does.
  const VXLinkRequest unknown = vx_link_request(*service.session(), "unknown", "web.example", defaults_);
  EXPECT_NE(unknown.nonce, first.nonce);
  EXPECT_EQ(defaults_.string_for_key(kVXLinkNoncePreference), unknown.nonce);
  EXPECT_EQ(unknown.url.find("&u="), std::string::npos);
  const VXLinkRequest user = vx_link_request(*service.session(), "4711", "web.example", defaults_);
  // A real user id comes last, after easl=1; the 14 characters checked are "&easl=1&u=4711".
  EXPECT_EQ(user.url.substr(user.url.size() - 14), "&easl=1&u=4711");
}

}  // namespace
}  // namespace app
