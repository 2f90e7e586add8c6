#ifndef CLOUD_FAKE_SERVICE_H_
#define CLOUD_FAKE_SERVICE_H_

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/event_loop.h"

namespace cloud_test {

// What the fake heard: one entry per request.
struct RecordedRequest {
  std::string method;
  std::string path;    // as sent, still escaped
  std::string query;   // the raw query, in the order sent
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

  FakeService() : server_(std::make_unique<httplib::Server>()) { init(); }
  // HTTPS with the given certificate chain and key.
  FakeService(const std::string& cert_file, const std::string& key_file)
      : server_(std::make_unique<httplib::SSLServer>(cert_file.c_str(), key_file.c_str())) {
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
  void stall() {
    std::unique_lock<std::mutex> guard(lock_);
    released_cv_.wait_for(guard, std::chrono::seconds(5), [this] { return released_; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      released_ = true;
    }
    released_cv_.notify_all();
  }

  void stop() {
    release();
    server_->stop();
    if (thread_.joinable()) thread_.join();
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
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Delete(".*", handler);
    server_->set_keep_alive_max_count(1);
    port_ = server_->bind_to_any_port("127.0.0.1");
    EXPECT_GT(port_, 0);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    for (int i = 0; i < 2000 && !server_->is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  void dispatch(const httplib::Request& request, httplib::Response& response) {
    RecordedRequest recorded;
    recorded.method = request.method;
    const size_t question = request.target.find('?');
    recorded.path = request.target.substr(0, question);
    if (question != std::string::npos) recorded.query = request.target.substr(question + 1);
    recorded.headers = request.headers;
    recorded.body = request.body;
    Route route;
    {
      std::lock_guard<std::mutex> guard(lock_);
      requests_.push_back(recorded);
      for (const Entry& entry : routes_) {
        if (entry.method == recorded.method && entry.path == recorded.path) route = entry.route;
      }
    }
    if (route) {
      route(request, response);
    } else {
      response.status = 404;
      response.set_content("{\"error\": \"no route\"}", "application/json");
    }
  }

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex lock_;
  std::condition_variable released_cv_;
  bool released_ = false;                // Guarded by lock_.
  std::vector<Entry> routes_;            // Guarded by lock_.
  std::vector<RecordedRequest> requests_;  // Guarded by lock_.
};

// Runs the loop on the calling thread until done() holds or a few seconds
// passed; false on time-out.
inline bool spin_until(platform::EventLoop& loop, const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(8)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (loop.run_until_idle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace cloud_test

#endif  // CLOUD_FAKE_SERVICE_H_
