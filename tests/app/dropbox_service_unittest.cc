#include "app/dropbox_service.h"

#include <gtest/gtest.h>

#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/application.h"
#include "app/controllers/connect_view_controller.h"
#include "cloud/db_keychain.h"
#include "platform/event_loop.h"
#include "platform/http_transport.h"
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

// A port on this machine that refuses connections: bound, never listening.
int closed_loopback_port(int* fd) {
  *fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (*fd < 0 || bind(*fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      getsockname(*fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

// The login page's load fails as the transport fails it: a host name that
// does not resolve is how a machine without a network fails, and shows the
// no-network alert; a port where nothing listens keeps its own row.
TEST_F(DropboxServiceTest, ALoginThatCannotLoadSaysWhy) {
  int fd = -1;
  const int port = closed_loopback_port(&fd);
  ASSERT_NE(port, 0);
  const struct {
    std::string url;
    const char* title;
    const char* message;
  } kCases[] = {
      // ".invalid" never resolves.
      {"https://nothing.invalid/1/connect", "No internet connection",
       "Try again once you have an internet connection."},
      {"http://127.0.0.1:" + std::to_string(port) + "/1/connect", "Internet connection lost",
       "Please try again."},
  };
  platform::HttpTransport transport;
  for (const auto& row : kCases) {
    platform::EventLoop loop(std::make_shared<platform::ManualClock>());
    Application application(loop);
    VXDropboxService service;
    service.warmup(settings(), &defaults_);
    VXLinking linking(application, service);
    linking.link();
    auto* login = application.find<VXConnectViewController>("dropbox-login");
    ASSERT_NE(login, nullptr);

    platform::HttpRequest request;
    request.url = row.url;
    request.timeout = 10;
    const platform::HttpResult got = transport.exchange_and_wait(request);
    ASSERT_NE(got.error, 0) << row.url;
    login->loadStarted();
    login->loadFailed(got.error, got.message);

    const SnapshotJson state = application.snapshot();
    const SnapshotJson& alert = state["alert"];
    EXPECT_EQ(alert["title"].as_string(), row.title) << row.url << ": " << got.message;
    EXPECT_EQ(alert["message"].as_string(), row.message) << row.url;
    // Before the first page loaded: Cancel and Retry.
    ASSERT_EQ(alert["buttons"].items().size(), 2u) << row.url;
    EXPECT_EQ(alert["buttons"].items()[1].as_string(), "Retry");
    // The closed screens go on the loop, while the linking they point into
    // still lives.
    application.close_all();
    loop.run_until_idle();
    cloud::DBSession::setSharedSession(nullptr);
  }
  close(fd);
}

}  // namespace
}  // namespace app
