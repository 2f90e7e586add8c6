#include "app/app_delegate.h"

#include <gtest/gtest.h>

#include <memory>

#include "cloud/db_keychain.h"
#include "cloud/db_session.h"
#include "app/application.h"
#include "app/controllers/connect_view_controller.h"
#include "app/controllers/system_information_view_controller.h"
#include "app/corvalane_service.h"
#include "app/dropbox_service.h"
#include "app/snapshot_json.h"
#include "platform/event_loop.h"
#include "platform/preferences.h"
#include "platform/secret_store.h"

namespace app {
namespace {

// Each application links through a linking road of its own: the login
// opens in the application whose settings asked for it. One road for the
// whole process kept the first application, and a second one's link went
// to the first, long destroyed.
TEST(AppDelegateTest, EachApplicationLinksInItsOwnWindow) {
  platform::MemorySecretStore secrets;
  platform::MemoryPreferences defaults;
  cloud::DBKeychain::setSecretStore(&secrets);
  VXDropboxService& dropbox = VXDropboxService::sharedDropboxService();
  if (dropbox.session() == nullptr) {
    cloud::DBAppSettings settings;
    settings.appKey = "testkey0000001";
    settings.appSecret = "testsecret00001";
    settings.root = cloud::kDBRootAppFolder;
    dropbox.warmup(settings, &defaults);
  }
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    platform::EventLoop loop(std::make_shared<platform::ManualClock>());
    auto application = std::make_unique<Application>(loop);
    auto main = std::make_unique<VXSystemInformationViewController>(
        std::make_unique<VXCorvalaneService>([](SystemMetricType) { return std::string(); }));
    CorvalaneAppDelegate::wire_segues(*main);
    VXSystemInformationViewController* menu = main.get();
    application->set_root(std::move(main));
    menu->perform_segue(VXSystemInformationViewController::kShowSettings);
    ASSERT_NE(application->find_screen("settings"), nullptr);
    ASSERT_EQ(application->handle_action("settings", 0, "select-row", SnapshotJson()),
              Application::ActionResult::kDone);
    ScreenController* login = application->find_screen("dropbox-login");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->application(), application.get());
    EXPECT_EQ(
        static_cast<ScreenController*>(application->find<VXConnectViewController>(login->key())),
        login);
    application.reset();
    loop.run_until_idle();
  }
  cloud::DBSession::setSharedSession(nullptr);
  cloud::DBKeychain::setSecretStore(nullptr);
}

}  // namespace
}  // namespace app
