#include "app/dropbox_service.h"

#include <gtest/gtest.h>

#include <vector>

#include "cloud/db_keychain.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"

namespace app {
namespace {

class DropboxServiceTest : public testing::Test {
 protected:
  DropboxServiceTest() { cloud::DBKeychain::setSecretStore(&secrets_); }
  ~DropboxServiceTest() override {
    cloud::DBSession::setSharedSession(nullptr);
    cloud::DBKeychain::setSecretStore(nullptr);
  }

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
  service.warmup(settings(), &defaults_);
  ASSERT_NE(service.session(), nullptr);
  EXPECT_EQ(cloud::DBSession::sharedSession(), service.session());
  EXPECT_EQ(service.session()->delegate(), &service);
  EXPECT_EQ(cloud::DBRequest::networkRequestDelegate(), &service);
  EXPECT_EQ(service.session()->root(), "sandbox");
  EXPECT_FALSE(service.session()->isLinked());
}

}  // namespace
}  // namespace app
