#include "platform/http_transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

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
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    if (loop.run_until_idle() == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(SplitUrlTest, GivesThePartsLibcurlReads) {
  const struct {
    const char* url;
    const char* scheme;
    const char* host;
    const char* port;
    const char* path;
    const char* origin;
  } kCases[] = {
      {"https://example.com", "https", "example.com", "", "/", "https://example.com"},
      {"HTTPS://Example.COM:8443/a/b", "https", "example.com", "8443", "/a/b",
       "https://example.com:8443"},
      // An explicit default port stays; none is filled in.
      {"http://h:80/", "http", "h", "80", "/", "http://h:80"},
      {"https://h:443", "https", "h", "443", "/", "https://h:443"},
      {"https://h:/x", "https", "h", "", "/x", "https://h"},
      {"https://h:08443", "https", "h", "8443", "/", "https://h:8443"},
      {"https://[::1]:8/x", "https", "[::1]", "8", "/x", "https://[::1]:8"},
      {"http://[2001:DB8::1]/", "http", "[2001:db8::1]", "", "/", "http://[2001:db8::1]"},
      {"https://user:secret@h.example/p", "https", "h.example", "", "/p", "https://h.example"},
      {"https://h/a/b?q=1&r=/s#f", "https", "h", "", "/a/b", "https://h"},
      {"https://h?q#f", "https", "h", "", "/", "https://h"},
      {"https://h/a/../b/./c", "https", "h", "", "/b/c", "https://h"},
      {"https://1.2.3.4:5", "https", "1.2.3.4", "5", "/", "https://1.2.3.4:5"},
  };
  for (const auto& row : kCases) {
    const std::optional<UrlParts> parts = split_url(row.url);
    ASSERT_TRUE(parts.has_value()) << row.url;
    EXPECT_EQ(parts->scheme, row.scheme) << row.url;
    EXPECT_EQ(parts->host, row.host) << row.url;
    EXPECT_EQ(parts->port, row.port) << row.url;
    EXPECT_EQ(parts->path, row.path) << row.url;
    EXPECT_EQ(parts->origin(), row.origin) << row.url;
  }
}

TEST(SplitUrlTest, RefusesWhatLibcurlCannotRead) {
  for (const char* url : {"", "/x", "//h/x", "h/x", "not a url", "https://", "https://[::1",
                          "https://[::1]x", "https://h:65536", "https://h:8x", "https://a b",
                          "https://h/p q", "https://h\\x", "db-key://1/connect"}) {
    EXPECT_FALSE(split_url(url).has_value()) << url;
  }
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
  EXPECT_EQ(recorder.events,
            std::vector<std::string>{"failed " + std::to_string(kURLErrorCannotOpenFile)});
}

// A two-connection HTTP/1.1 server on 127.0.0.1 (port 0). On the first
// connection it answers one request and keeps the connection alive; of the
// next request there it reads the head and a quarter of the body, waits
// until the rest of the body has arrived unread, and closes the connection
// without an answer, as a server whose idle limit ran out just then. The
// request sent again on a second connection is read whole and answered.
// Every wait is bounded, so a client that never comes back ends it too.
class ClosingServer {
 public:
  // `expected` is the second request's body.
  explicit ClosingServer(std::string expected) : expected_(std::move(expected)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "cannot listen on 127.0.0.1";
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~ClosingServer() {
    if (thread_.joinable())
      thread_.join();
    close(listener_);
  }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // What the server read; call after the client's exchanges ended.
  std::string report() {
    if (thread_.joinable())
      thread_.join();
    return report_;
  }

 private:
  int accept_one() {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, 8000) != 1)
      return -1;
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    timeval limit{8, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    return fd;
  }
  // The request's head up to its blank line and its Content-Length.
  static bool read_head(int fd, size_t* content_length) {
    std::string head;
    char c;
    while (head.size() < 8192 && head.find("\r\n\r\n") == std::string::npos) {
      if (recv(fd, &c, 1, 0) != 1)
        return false;
      head += c;
    }
    const size_t at = head.find("Content-Length: ");
    if (at == std::string::npos)
      return false;
    *content_length = std::strtoul(head.c_str() + at + 16, nullptr, 10);
    return true;
  }
  static bool read_exactly(int fd, size_t n, std::string* out) {
    out->assign(n, '\0');
    return n == 0 || recv(fd, out->data(), n, MSG_WAITALL) == static_cast<ssize_t>(n);
  }
  static void send_all(int fd, const std::string& text) {
    (void)!send(fd, text.data(), text.size(), MSG_NOSIGNAL);
  }

  void serve() {
    size_t length = 0;
    std::string body;
    const int first = accept_one();
    if (first < 0)
      return;
    if (read_head(first, &length) && read_exactly(first, length, &body)) {
      report_ += "first " + body;
      send_all(first, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
      if (read_head(first, &length)) {
        std::string part;
        std::string rest(length - length / 4, '\0');
        if (read_exactly(first, length / 4, &part) &&
            recv(first, rest.data(), rest.size(), MSG_PEEK | MSG_WAITALL) ==
                static_cast<ssize_t>(rest.size())) {
          report_ += "|closed after " + std::to_string(part.size());
        }
      }
    }
    close(first);
    const int second = accept_one();
    if (second < 0)
      return;
    if (read_head(second, &length) && read_exactly(second, length, &body)) {
      report_ += "|again " + std::to_string(body.size()) + " " +
                 (body == expected_ ? "same" : "different");
      send_all(second, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nagain");
    }
    close(second);
  }

  const std::string expected_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string report_;  // Written by the server's thread; read after join.
};

// A kept-alive connection that the server closes while the next request's
// body is going out: libcurl sends the request again on a new connection,
// rewinding the body, whether it is in memory or in a file (without a way
// to rewind, the upload failed).
TEST(HttpTransportTest, ABodyIsSentAgainWhenAKeptAliveConnectionCloses) {
  std::string contents;
  for (int i = 0; contents.size() < 20000; ++i)
    contents += std::to_string(i) + ",";
  const std::string file =
      (std::filesystem::temp_directory_path() / ("corvalane-resend-" + std::to_string(getpid())))
          .string();
  std::ofstream(file, std::ios::binary) << contents;
  for (const bool from_file : {false, true}) {
    SCOPED_TRACE(from_file ? "file" : "memory");
    ClosingServer server(contents);
    EventLoop loop;
    HttpTransport transport;
    Recorder first;
    HttpRequest request;
    request.url = server.url() + "/first";
    request.method = "POST";
    request.body = "one";
    std::unique_ptr<HttpTransport::Exchange> one = transport.start(request, loop, &first);
    ASSERT_TRUE(spin(loop, [&] { return first.ended(); }));
    EXPECT_EQ(first.body, "ok");
    Recorder second;
    request.url = server.url() + "/second";
    request.body = from_file ? std::string() : contents;
    request.body_file = from_file ? file : std::string();
    std::unique_ptr<HttpTransport::Exchange> two = transport.start(request, loop, &second);
    ASSERT_TRUE(spin(loop, [&] { return second.ended(); }));
    EXPECT_EQ(second.events.back(), "finished");
    EXPECT_EQ(second.body, "again");
    EXPECT_EQ(server.report(), "first one|closed after " + std::to_string(contents.size() / 4) +
                                   "|again " + std::to_string(contents.size()) + " same");
  }
  std::filesystem::remove(file);
}

// A proxy named by the environment never sees loopback traffic, to any
// address of 127.0.0.0/8; the list of names it used to be kept from missed
// all but 127.0.0.1.
TEST(HttpTransportTest, LoopbackTrafficBypassesTheEnvironmentsProxy) {
  httplib::Server target;
  target.set_keep_alive_max_count(1);
  target.Get("/x", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("direct", "text/plain");
  });
  const int target_port = target.bind_to_any_port("127.0.0.2");
  ASSERT_GT(target_port, 0);
  std::thread target_thread([&] { target.listen_after_bind(); });
  // stop() only reaches a server that has begun listening.
  for (int i = 0; i < 500 && !target.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  test::LoopbackServer proxy;
  std::atomic<int> proxied{0};
  proxy.server().set_pre_routing_handler([&](const httplib::Request&, httplib::Response& response) {
    ++proxied;
    response.set_content("proxied", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  ASSERT_TRUE(proxy.start());

  const char* old = std::getenv("http_proxy");
  const std::string saved = old != nullptr ? old : "";
  setenv("http_proxy", proxy.url().c_str(), 1);
  HttpRequest request;
  request.url = "http://127.0.0.2:" + std::to_string(target_port) + "/x";
  request.timeout = 10;
  const HttpResult result = HttpTransport().exchange_and_wait(request);
  if (old != nullptr) {
    setenv("http_proxy", saved.c_str(), 1);
  } else {
    unsetenv("http_proxy");
  }
  target.stop();
  target_thread.join();

  EXPECT_EQ(result.error, 0) << result.message;
  EXPECT_EQ(result.response.status, 200);
  EXPECT_EQ(result.body, "direct");
  EXPECT_EQ(proxied.load(), 0);
}

// A reply past the request's cap ends the exchange, whether it says its
// length or streams; the transport says why.
TEST(HttpTransportTest, RefusesRepliesPastTheCap) {
  test::LoopbackServer server;
  server.server().Get("/sized", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(std::string(3000, 'x'), "text/plain");
  });
  server.server().Get("/chunked", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      if (offset >= 3000) {
        sink.done();
        return true;
      }
      return sink.write(std::string(500, 'x').data(), 500);
    });
  });
  ASSERT_TRUE(server.start());
  HttpTransport transport;
  for (const char* path : {"/sized", "/chunked"}) {
    HttpRequest request;
    request.url = server.url() + path;
    request.timeout = 10;
    request.max_reply_bytes = 2999;
    const HttpResult refused = transport.exchange_and_wait(request);
    EXPECT_EQ(refused.error, kURLErrorDataLengthExceedsMaximum) << path << ": " << refused.message;
    EXPECT_EQ(refused.message, "the reply is larger than 2999 bytes") << path;
    request.max_reply_bytes = 3000;
    const HttpResult whole = transport.exchange_and_wait(request);
    EXPECT_EQ(whole.error, 0) << path << ": " << whole.message;
    EXPECT_EQ(whole.body.size(), 3000u) << path;
  }
}

}  // namespace
}  // namespace platform
