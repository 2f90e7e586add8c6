#include "platform/http_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_server.h"

namespace platform {
namespace {

// Writes every event as a line.
class Recorder : public HttpListener {
 public:
  void http_upload_progress(int64_t, int64_t total, int64_t expected) override {
    events.push_back("sent " + std::to_string(total) + "/" + std::to_string(expected));
  }
  void http_response(const HttpResponse& response) override {
    events.push_back("response " + std::to_string(response.status) + " " +
                     response.header("location"));
  }
  void http_data(std::string_view data) override { body.append(data); }
  void http_finished() override { events.push_back("finished"); }
  void http_failed(int code, const std::string&) override {
    events.push_back("failed " + std::to_string(code));
  }
  bool ended() const {
    return !events.empty() &&
           (events.back() == "finished" || events.back().rfind("failed", 0) == 0);
  }

  std::vector<std::string> events;
  std::string body;
};

bool spin(EventLoop& loop, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (loop.run_until_idle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(HttpTransportTest, EventsInOrderAndRedirectsNotFollowed) {
  test::LoopbackServer server;
  std::string headers_seen;
  server.server().Post("/moved", [&](const httplib::Request& request, httplib::Response& response) {
    headers_seen = request.get_header_value("Expect") + "|" +
                   request.get_header_value("Accept-Encoding") + "|" + request.body;
    response.status = 302;
    response.set_header("Location", "/elsewhere");
    response.set_content("gone", "text/plain");
  });
  ASSERT_TRUE(server.start());
  EventLoop loop;
  HttpTransport transport;
  Recorder recorder;
  HttpRequest request;
  request.url = server.url() + "/moved";
  request.method = "POST";
  request.body = "hello";
  std::unique_ptr<HttpTransport::Exchange> exchange = transport.start(request, loop, &recorder);
  ASSERT_TRUE(spin(loop, [&] { return recorder.ended(); }));
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"sent 5/5", "response 302 /elsewhere", "finished"}));
  EXPECT_EQ(recorder.body, "gone");
  EXPECT_EQ(headers_seen, "||hello");
}

TEST(HttpTransportTest, CancelDropsEventsAlreadyQueued) {
  test::LoopbackServer server;
  server.server().Get("/data", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(100000, 'd'), "text/plain");
  });
  ASSERT_TRUE(server.start());
  EventLoop loop;
  HttpTransport transport;
  Recorder recorder;
  HttpRequest request;
  request.url = server.url() + "/data";
  std::unique_ptr<HttpTransport::Exchange> exchange = transport.start(request, loop, &recorder);
  // Let the whole reply arrive without running the loop: every event is
  // queued, none delivered.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  exchange->cancel();
  loop.run_until_idle();
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_TRUE(recorder.body.empty());
}

TEST(HttpTransportTest, RefusesWhatItMustNotSend) {
  EventLoop loop;
  HttpTransport transport;
  struct Row {
    std::string url;
    int code;
  };
  const std::vector<Row> rows = {
      {"http://192.0.2.7/x", kURLErrorSecureConnectionRequired},
      {"ftp://127.0.0.1/x", kURLErrorUnsupportedURL},
      {"not a url", kURLErrorBadURL},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    Recorder recorder;
    HttpRequest request;
    request.url = row.url;
    std::unique_ptr<HttpTransport::Exchange> exchange = transport.start(request, loop, &recorder);
    ASSERT_TRUE(spin(loop, [&] { return recorder.ended(); }));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"failed " + std::to_string(row.code)});
  }
  Recorder recorder;
  HttpRequest request;
  request.url = "http://127.0.0.1:9/x";
  request.body_file = "/nonexistent/file";
  std::unique_ptr<HttpTransport::Exchange> exchange = transport.start(request, loop, &recorder);
  ASSERT_TRUE(spin(loop, [&] { return recorder.ended(); }));
  EXPECT_EQ(recorder.events, std::vector<std::string>{"failed " + std::to_string(kURLErrorCannotOpenFile)});
}

}  // namespace
}  // namespace platform
