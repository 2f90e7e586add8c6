/*
 * Supplies a test base that connects the cloud request layer to a local fake service and to this
 * thread's event loop, plus two recording delegates. The constructor installs the network delegate
 * globally, creates and links a session, and points the network context at the fake. The
 * destructor releases the client before removing that global delegate. Tests build clients with
 * make_client, swap transports with use_transport and wait for results with spin.
 */
#ifndef CLOUD_NETWORK_FIXTURE_H_
#define CLOUD_NETWORK_FIXTURE_H_

#include <fstream>
#include <memory>
#include <string>

#include "cloud/db_request.h"
#include "cloud/db_rest_client.h"
#include "cloud/db_session.h"
#include "cloud_test_util.h"
#include "fake_service.h"
#include "platform/event_loop.h"
#include "platform/http_transport.h"
#include "platform/preferences.h"
#include "support/scoped_temp_dir.h"

namespace cloud_test {

// Counts the class-wide start and stop notices.
class CountingNetworkDelegate : public cloud::DBNetworkRequestDelegate {
 public:
  void networkRequestStarted() override { ++started; }
  void networkRequestStopped() override { ++stopped; }
  int started = 0;
  int stopped = 0;
};

class RecordingSessionDelegate : public cloud::DBSessionDelegate {
 public:
  void sessionDidReceiveAuthorizationFailure(cloud::DBSession*,
                                             const std::optional<std::string>& userId) override {
    // A failure without a user id is recorded as "(none)".
    failures.push_back(userId.value_or("(none)"));
  }
  std::vector<std::string> failures;
};

// A linked session ("user1", token "tok", secret "tsec"; app key "appkey",
// secret "app&secret"), a transport, this thread's event loop and a plain
// http fake of the service that serves every host.
class NetworkTestBase : public CloudTestBase {
 protected:
  NetworkTestBase() : temp_("cloud-net") {
    // The delegate is global to DBRequest, so it must be installed before any request starts and
    // removed in the destructor.
    cloud::DBRequest::setNetworkRequestDelegate(&network_);
    session_ =
        cloud::DBSession::create("appkey", "app&secret", cloud::kDBRootAppFolder, &defaults_);
    session_->updateAccessToken(std::string("tok"), std::string("tsec"), std::string("user1"));
    session_->setDelegate(&session_delegate_);
    point_at(fake_);
  }
  ~NetworkTestBase() override {
    // Releasing the client first keeps its requests from reporting to a delegate that is being
    // unregistered.
    client_ = nullptr;
    cloud::DBRequest::setNetworkRequestDelegate(nullptr);
  }

  // API, content and web hosts all name the same fake, so every kind of request lands on one
  // server.
  void point_at(const FakeService& fake, const std::string& protocol = "http") {
    context_.loop = &loop_;
    context_.transport = transport_.get();
    context_.endpoints.protocol = protocol;
    context_.endpoints.apiHost = fake.host();
    context_.endpoints.apiContentHost = fake.host();
    context_.endpoints.webHost = fake.host();
  }

  void use_transport(platform::HttpTransport::Options options) {
    transport_ = std::make_unique<platform::HttpTransport>(std::move(options));
    // The context holds a raw pointer, and the assignment above destroyed the old transport, so
    // the pointer must be refreshed.
    context_.transport = transport_.get();
  }

  RefPtr<cloud::DBRestClient> make_client() {
    // client_ keeps the client alive for the fixture's lifetime, beyond the caller's copy.
    client_ = cloud::DBRestClient::initWithSession(session_.get(), context_);
    client_->setDelegate(&delegate_);
    return client_;
  }

  std::string write_file(const std::string& name, const std::string& contents) {
    const std::string path = (temp_.path() / name).string();
    // Binary mode writes the bytes unchanged; the path is inside the temporary directory.
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }

  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Runs the loop until done holds; tests assert the result is true.
  bool spin(const std::function<bool()>& done) { return spin_until(loop_, done); }

  platform::MemoryPreferences defaults_;
  test::ScopedTempDir temp_;
  platform::EventLoop loop_;
  std::unique_ptr<platform::HttpTransport> transport_ = std::make_unique<platform::HttpTransport>();
  FakeService fake_;
  CountingNetworkDelegate network_;
  RecordingSessionDelegate session_delegate_;
  RefPtr<cloud::DBSession> session_;
  // Holds raw pointers to loop_ and transport_. Both are declared earlier, so they outlive it.
  cloud::DBNetworkContext context_;
  cloud::DBRestClientDelegate delegate_;
  RefPtr<cloud::DBRestClient> client_;
};

}  // namespace cloud_test

#endif  // CLOUD_NETWORK_FIXTURE_H_
