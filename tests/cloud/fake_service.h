#ifndef CLOUD_FAKE_SERVICE_H_
#define CLOUD_FAKE_SERVICE_H_

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/event_loop.h"
#include "support/loopback_server.h"

namespace cloud_test {

// What the fake heard: one entry per request.
struct RecordedRequest {
  std::string method;
  std::string path;   // as sent, still escaped
  std::string query;  // the raw query, in the order sent
  httplib::Headers headers;
  std::string body;

  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// A loopback fake of the storage service: an HTTP (or HTTPS) server on
// 127.0.0.1 with a port of the system's choosing, whose routes the test
// scripts. Every request is recorded before its route runs. Stopped (and
// any stalled route released) when it goes away.
class FakeService {
 public:
  using Route = std::function<void(const httplib::Request&, httplib::Response&)>;

  FakeService() : server_(std::make_unique<test::LoopbackServer>()) { init(); }
  // HTTPS with the given certificate chain and key.
  FakeService(const std::string& cert_file, const std::string& key_file)
      : server_(std::make_unique<test::LoopbackServer>(cert_file, key_file)) {
    init();
  }
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;
  ~FakeService() { stop(); }

  // "127.0.0.1:<port>", the host to give the client.
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  int port() const { return port_; }

  // Routes by method and exact path (escaped, as sent); a request with no
  // route gets 404.
  void on(const std::string& method, const std::string& path, Route route) {
    std::lock_guard<std::mutex> guard(lock_);
    routes_.push_back({method, path, std::move(route)});
  }

  std::vector<RecordedRequest> requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
  }
  size_t request_count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_.size();
  }

  // Blocks a route until release() or the end of the fake, at most a few
  // seconds, so a stalled exchange never outlives its test.
  void stall() { gate_.wait_up_to(std::chrono::seconds(5)); }
  void release() { gate_.open(); }

  // Stops serving; the fake's port is closed afterwards.
  void stop() {
    release();
    server_.reset();
  }

 private:
  struct Entry {
    std::string method;
    std::string path;
    Route route;
  };

  void init() {
    auto handler = [this](const httplib::Request& request, httplib::Response& response) {
      dispatch(request, response);
    };
    httplib::Server& server = server_->server();
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);
    EXPECT_TRUE(server_->start());
    port_ = server_->port();
  }

  void dispatch(const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded;
    recorded.method = request.method;
    const size_t question = request.target.find('?');
    recorded.path = request.target.substr(0, question);
    if (question != std::string::npos)
      recorded.query = request.target.substr(question + 1);
    recorded.headers = request.headers;
    recorded.body = request.body;
    Route route;
    {
      std::lock_guard<std::mutex> guard(lock_);
      requests_.push_back(recorded);
      for (const Entry& entry : routes_) {
        if (entry.method == recorded.method && entry.path == recorded.path)
          route = entry.route;
      }
    }
    if (route) {
      route(request, response);
    } else {
      response.status = 404;
      response.set_content("{\"error\": \"no route\"}", "application/json");
    }
  }

  test::Gate gate_;
  mutable std::mutex lock_;
  std::unique_ptr<test::LoopbackServer> server_;
  int port_ = 0;
  std::vector<Entry> routes_;              // Guarded by lock_.
  std::vector<RecordedRequest> requests_;  // Guarded by lock_.
};

// Runs the loop on the calling thread until done() holds or a few seconds
// passed; false on time-out.
inline bool spin_until(platform::EventLoop& loop,
                       const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(8)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    if (loop.run_until_idle() == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace cloud_test

#endif  // CLOUD_FAKE_SERVICE_H_
