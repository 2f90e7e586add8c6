#include "app/web/server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "app/web/security.h"

namespace web {
namespace {

// A loopback connection the test writes raw bytes to. Every wait is
// bounded: a read gives up after 30 seconds of silence.
class RawConnection {
 public:
  explicit RawConnection(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ =
        fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    timeval wait{30, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  ~RawConnection() {
    if (fd_ >= 0)
      close(fd_);
  }

  bool connected() const { return connected_; }
  bool send_text(std::string_view text) {
    while (!text.empty()) {
      const ssize_t put = ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
      if (put <= 0)
        return false;
      text.remove_prefix(static_cast<size_t>(put));
    }
    return true;
  }
  // Reads until `until` has arrived, the peer closes or 30 s pass.
  std::string read_until(std::string_view until) {
    std::string text;
    char buffer[4096];
    while (text.find(until) == std::string::npos) {
      const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      if (got <= 0)
        break;
      text.append(buffer, static_cast<size_t>(got));
    }
    return text;
  }
  // True once the server has closed the connection (reads end), false
  // while it stays open.
  bool closed_by_peer() {
    pollfd entry{fd_, POLLIN, 0};
    if (poll(&entry, 1, 0) <= 0)
      return false;
    char byte;
    const ssize_t got = recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN);
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// A delegate of the test's own, for what the server itself does with each
// of a delegate's answers.
class FakeDelegate : public ServerDelegate {
 public:
  ActResult act(const std::string& screen,
                uint64_t key,
                const std::string& action,
                const std::string& args,
                std::string* reply) override {
    if (action == "ask")
      *reply = R"({"answer":")" + screen + "/" + std::to_string(key) + R"(","args":)" + args + "}";
    return next_result;
  }
  std::optional<Resource> resource(uint64_t key, const std::string& name) override {
    if (key == 7 && name == "page")
      return Resource{"<p>seven</p>", "text/html; charset=utf-8"};
    return std::nullopt;
  }
  void publish_to(std::function<void(const std::string&)> publish) override {
    publishing = publish != nullptr;
    if (publish)
      publish(R"({"fake":1})");
  }
  void add_routes(Routes& routes) override {
    routes.get("/own/ok", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("mine", "text/plain");
    });
    routes.get("/own/gone", [](const httplib::Request&, httplib::Response& response) {
      response.status = 410;
      response.body = "gone for good";
    });
    // A page of another server with its own status is passed on as it is.
    routes.get("/own/page", [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content("<p>their page</p>", "text/html");
    });
  }
  std::string refusal_text(Refusal why) override {
    return why == Refusal::kForeignOrigin ? "Fake foreign <origin>." : "Fake refusal.";
  }

  std::atomic<ActResult> next_result{ActResult::kDone};
  std::atomic<bool> publishing{false};
};

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { start(Server::Options{}); }
  void start(Server::Options options) {
    if (server_) {
      server_->stop();
      server_.reset();
    }
    // Every tap names a screen that is not there.
    delegate_.next_result = ServerDelegate::ActResult::kNoScreen;
    options.port = 0;
    server_ = std::make_unique<Server>(delegate_, options);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
    token_ = server_->url().substr(server_->url().find("token=") + 6);
    host_ = "127.0.0.1:" + std::to_string(server_->port());
    cookie_ = std::string(kTokenCookieName) + "=" + token_;
  }
  void TearDown() override { server_->stop(); }

  httplib::Result get(const std::string& path, httplib::Headers headers) {
    httplib::Client client("127.0.0.1", server_->port());
    return client.Get(path.c_str(), headers);
  }
  httplib::Result post(httplib::Headers headers) {
    httplib::Client client("127.0.0.1", server_->port());
    return client.Post("/action", headers, R"({"screen":"none","action":"x"})", "application/json");
  }
  // An authenticated request's head, without its end.
  std::string head(const std::string& request_line) const {
    return request_line + "\r\nHost: " + host_ + "\r\nCookie: " + cookie_ + "\r\nOrigin: http://" +
           host_ + "\r\n";
  }
  // Waits (at most 20 s) for the server to close `connection`, sending it
  // one byte of `trickle` every 50 ms meanwhile, the way a slow client
  // keeps a connection busy.
  static bool closed_while_trickling(RawConnection& connection, const std::string& trickle) {
    for (int i = 0; i < 400; ++i) {
      if (connection.closed_by_peer())
        return true;
      if (!connection.send_text(trickle.substr(i % trickle.size(), 1)))
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return connection.closed_by_peer();
  }

  FakeDelegate delegate_;
  std::unique_ptr<Server> server_;
  std::string token_;
  std::string host_;
  std::string cookie_;
};

TEST_F(ServerTest, RefusesWhatLacksTheCookieHostOrOrigin) {
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  EXPECT_EQ(get("/", {})->status, 403);
  EXPECT_EQ(get("/static/app.js", {})->status, 403);
  EXPECT_EQ(get("/events", {})->status, 403);
  EXPECT_EQ(get("/?token=0123", {})->status, 403);
  EXPECT_EQ(get("/", {{"Cookie", cookie_ + "x"}})->status, 403);
  // The right token, under a foreign name (DNS rebinding).
  EXPECT_EQ(
      get("/", {{"Cookie", cookie_}, {"Host", "evil.example:" + std::to_string(server_->port())}})
          ->status,
      403);
  EXPECT_EQ(get("/?token=" + token_, {{"Host", "evil.example"}})->status, 403);
  // POSTs need this server's origin.
  EXPECT_EQ(post({{"Cookie", cookie_}})->status, 403);
  EXPECT_EQ(post({{"Cookie", cookie_}, {"Origin", "http://evil.example"}})->status, 403);
  EXPECT_EQ(post({{"Cookie", cookie_}, {"Origin", "null"}})->status, 403);
  EXPECT_EQ(post({{"Cookie", cookie_}, {"Origin", "http://" + host_}})->status,
            404);  // no such screen
  EXPECT_EQ(post({{"Origin", "http://" + host_}})->status, 403);
  // The start-up URL trades the token for the cookie and a clean address.
  httplib::Result first = get("/?token=" + token_, {});
  EXPECT_EQ(first->status, 303);
  EXPECT_EQ(first->get_header_value("Location"), "/");
  EXPECT_EQ(first->get_header_value("Set-Cookie"), token_cookie(token_));
  EXPECT_EQ(get("/", {{"Cookie", cookie_}})->status, 200);
  EXPECT_EQ(get("/static/app.js", {{"Cookie", cookie_}})->status, 200);
  EXPECT_EQ(get("/static/../bundle/en.json", {{"Cookie", cookie_}})->status, 404);
  EXPECT_EQ(get("/static/no-such-file.js", {{"Cookie", cookie_}})->status, 404);
  EXPECT_EQ(get("/resource/999/page", {{"Cookie", cookie_}})->status, 404);
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(err.find(token_), std::string::npos);
  EXPECT_EQ(out.find(token_), std::string::npos);
}

// Idle connections, connections that send their head slowly and open event
// streams all at once leave the server answering.
TEST_F(ServerTest, AnswersBesideIdleSlowAndStreamingConnections) {
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 200; ++i) {
    held.push_back(std::make_unique<RawConnection>(server_->port()));
    ASSERT_TRUE(held.back()->connected());
  }
  for (int i = 0; i < 32; ++i) {
    held.push_back(std::make_unique<RawConnection>(server_->port()));
    ASSERT_TRUE(held.back()->send_text("GET / HTTP/1.1\r\nHost: " + host_ + "\r\nX-Slow: a"));
  }
  // All sixteen ask at once: each needs a thread of its own for good.
  std::vector<std::unique_ptr<RawConnection>> streams;
  for (int i = 0; i < 16; ++i) {
    streams.push_back(std::make_unique<RawConnection>(server_->port()));
    ASSERT_TRUE(streams.back()->send_text(head("GET /events HTTP/1.1") + "\r\n"));
  }
  for (size_t i = 0; i < streams.size(); ++i) {
    ASSERT_NE(streams[i]->read_until("\n\n").find("event: state"), std::string::npos)
        << "stream " << i;
  }
  httplib::Client client("127.0.0.1", server_->port());
  client.set_connection_timeout(20);
  client.set_read_timeout(20);
  httplib::Result page = client.Get("/static/app.js", {{"Cookie", cookie_}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(post({{"Cookie", cookie_}, {"Origin", "http://" + host_}})->status,
            404);  // no such screen
}

TEST_F(ServerTest, KeepsAConnectionForItsNextRequest) {
  httplib::Client client("127.0.0.1", server_->port());
  client.set_keep_alive(true);
  for (int i = 0; i < 3; ++i) {
    httplib::Result result = client.Get("/static/app.js", {{"Cookie", cookie_}});
    ASSERT_TRUE(result) << i;
    EXPECT_EQ(result->status, 200) << i;
  }
}

// A head and a body each have a deadline, however steadily their bytes
// come; without one, a byte every few seconds held a thread for good.
TEST_F(ServerTest, HeadsAndBodiesHaveDeadlines) {
  Server::Options options;
  options.connections.head_seconds = 0.5;
  options.body_seconds = 0.5;
  start(options);
  RawConnection slow_head(server_->port());
  ASSERT_TRUE(slow_head.send_text("GET / HTTP/1.1\r\nX-Slow: "));
  EXPECT_TRUE(closed_while_trickling(slow_head, "a"));

  RawConnection slow_body(server_->port());
  ASSERT_TRUE(
      slow_body.send_text(head("POST /action HTTP/1.1") +
                          "Content-Type: application/json\r\nContent-Length: 5000\r\n\r\n"));
  EXPECT_TRUE(closed_while_trickling(slow_body, " "));

  RawConnection idle(server_->port());
  EXPECT_EQ(idle.read_until("never"), "");
  EXPECT_TRUE(idle.closed_by_peer());
}

// The connections held without a request are bounded: the one that waited
// longest makes room for a new one.
TEST_F(ServerTest, HoldsABoundedNumberOfIdleConnections) {
  Server::Options options;
  options.connections.max_waiting = 4;
  options.connections.head_seconds = 600;
  start(options);
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 4; ++i)
    idle.push_back(std::make_unique<RawConnection>(server_->port()));
  // The gate has taken all four before the fifth comes.
  httplib::Client client("127.0.0.1", server_->port());
  ASSERT_EQ(client.Get("/static/app.js", {{"Cookie", cookie_}})->status, 200);
  RawConnection fifth(server_->port());
  EXPECT_EQ(idle[0]->read_until("never"), "");
  EXPECT_TRUE(idle[0]->closed_by_peer());
  EXPECT_FALSE(fifth.closed_by_peer());
  // The newest still gets its answer.
  ASSERT_TRUE(fifth.send_text(head("GET /static/app.js HTTP/1.1") + "\r\n"));
  EXPECT_EQ(fifth.read_until("\r\n").rfind("HTTP/1.1 200", 0), 0u);
}

// A chunked body is held to the same limit as a sized one; it used to be
// read whole, whatever its size.
TEST_F(ServerTest, RefusesBodiesPastTheLimitSizedOrChunked) {
  const std::string post_head =
      head("POST /action HTTP/1.1") + "Content-Type: application/json\r\n";
  struct Case {
    const char* name;
    bool chunked;
    size_t size;
    const char* status;
  };
  const Case cases[] = {
      {"small chunked", true, 100, "HTTP/1.1 404"},
      {"chunked at the limit", true, Server::kMaxBodyBytes, "HTTP/1.1 404"},
      {"chunked past the limit", true, Server::kMaxBodyBytes + 1, "HTTP/1.1 413"},
      {"chunked far past the limit", true, 3 * Server::kMaxBodyBytes, "HTTP/1.1 413"},
      {"sized past the limit", false, Server::kMaxBodyBytes + 1, "HTTP/1.1 413"},
  };
  for (const Case& test : cases) {
    // A valid tap padded with blanks to the size asked for.
    std::string body = R"({"screen":"none","action":"x"})";
    body.append(test.size - body.size(), ' ');
    RawConnection connection(server_->port());
    if (test.chunked) {
      connection.send_text(post_head + "Transfer-Encoding: chunked\r\n\r\n");
      constexpr size_t kChunk = 64 * 1024;
      for (size_t at = 0; at < body.size(); at += kChunk) {
        const std::string piece = body.substr(at, kChunk);
        char size_line[32];
        std::snprintf(size_line, sizeof size_line, "%zx\r\n", piece.size());
        if (!connection.send_text(size_line + piece + "\r\n"))
          break;
      }
      connection.send_text("0\r\n\r\n");
    } else {
      connection.send_text(post_head + "Content-Length: " + std::to_string(body.size()) +
                           "\r\n\r\n" + body);
    }
    EXPECT_EQ(connection.read_until("\r\n").rfind(test.status, 0), 0u) << test.name;
  }
}

// The default port moves to a free one when another server holds it; a port
// asked for by number does not move, and says why it cannot be had.
TEST(ServerPortTest, ATakenDefaultPortMovesAndATakenChosenPortFails) {
  httplib::Server default_holder;
  httplib::Server other_holder;
  // When something else on this machine holds the default port already,
  // the move is tested all the same.
  const bool held = default_holder.bind_to_port("127.0.0.1", Server::kDefaultPort);
  const int other = other_holder.bind_to_any_port("127.0.0.1");
  ASSERT_GT(other, 0);

  FakeDelegate delegate;
  {
    Server server(delegate, Server::Options{});
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error << (held ? "" : " (default port taken elsewhere)");
    EXPECT_GT(server.port(), 0);
    EXPECT_NE(server.port(), Server::kDefaultPort);
    EXPECT_NE(server.url().find(":" + std::to_string(server.port()) + "/?token="),
              std::string::npos);
    server.stop();
  }
  {
    Server::Options options;
    options.port = other;
    Server server(delegate, options);
    std::string error;
    EXPECT_FALSE(server.start(&error));
    EXPECT_EQ(error, "cannot listen on 127.0.0.1 port " + std::to_string(other));
  }
}

class ServerDelegateTest : public ::testing::Test {
 protected:
  void start(Server::Options options) {
    options.port = 0;
    server_ = std::make_unique<Server>(delegate_, options);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
    token_ = server_->url().substr(server_->url().find("token=") + 6);
  }
  httplib::Headers signed_in() const {
    return {{"Cookie", std::string(kTokenCookieName) + "=" + token_},
            {"Origin", "http://127.0.0.1:" + std::to_string(server_->port())}};
  }

  FakeDelegate delegate_;
  std::unique_ptr<Server> server_;
  std::string token_;
};

// One error handler writes every error body: the taps' as JSON, the refusal
// as its page, the others as their reason in plain text.
TEST_F(ServerDelegateTest, WritesEveryErrorBodyInOnePlace) {
  start(Server::Options{});
  EXPECT_TRUE(delegate_.publishing.load());
  httplib::Client client("127.0.0.1", server_->port());
  // The delegate hears the arguments as JSON text ("null" for none) and
  // its answer is the body as it is.
  const struct {
    ServerDelegate::ActResult result;
    const char* action;
    const char* args;
    int status;
    const char* body;
  } kTaps[] = {
      {ServerDelegate::ActResult::kDone, "tap", "", 200, R"({"ok":true})"},
      {ServerDelegate::ActResult::kDone, "ask", "", 200, R"({"answer":"main/3","args":null})"},
      {ServerDelegate::ActResult::kDone, "ask", R"(,"args":{"a":[0.5,"x\"y"],"b":true})", 200,
       R"({"answer":"main/3","args":{"a":[0.5,"x\"y"],"b":true}})"},
      {ServerDelegate::ActResult::kNoScreen, "tap", "", 404, R"({"error":"no such screen"})"},
      {ServerDelegate::ActResult::kUnknownAction, "tap", "", 400, R"({"error":"unknown action"})"},
      {ServerDelegate::ActResult::kStopping, "tap", "", 503, R"({"error":"stopping"})"},
  };
  for (const auto& row : kTaps) {
    delegate_.next_result = row.result;
    const httplib::Result result = client.Post(
        "/action", signed_in(),
        std::string(R"({"screen":"main","key":3,"action":")") + row.action + "\"" + row.args + "}",
        "application/json");
    ASSERT_TRUE(result) << row.action;
    EXPECT_EQ(result->status, row.status) << row.body;
    EXPECT_EQ(result->body, row.body);
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json") << row.body;
  }
  // Not a tap: not JSON, not an object, no screen or action as text.
  for (const char* body : {"{", "[1]", R"({"action":"tap"})", R"({"screen":1,"action":"tap"})"}) {
    const httplib::Result refused = client.Post("/action", signed_in(), body, "application/json");
    EXPECT_EQ(refused->status, 400) << body;
    EXPECT_EQ(refused->body, R"({"error":"bad request"})") << body;
  }

  const struct {
    const char* path;
    int status;
    const char* type;
    const char* body;
  } kGets[] = {
      {"/resource/7/page", 200, "text/html; charset=utf-8", "<p>seven</p>"},
      {"/resource/8/page", 404, "text/plain; charset=utf-8", "Not found\n"},
      {"/own/ok", 200, "text/plain", "mine"},
      {"/own/gone", 410, "text/plain; charset=utf-8", "gone for good\n"},
      {"/own/page", 404, "text/html", "<p>their page</p>"},
      {"/no-such-route", 404, "text/plain; charset=utf-8", "Not found\n"},
  };
  for (const auto& row : kGets) {
    const httplib::Result result = client.Get(row.path, signed_in());
    ASSERT_TRUE(result) << row.path;
    EXPECT_EQ(result->status, row.status) << row.path;
    EXPECT_EQ(result->get_header_value("Content-Type"), row.type) << row.path;
    EXPECT_EQ(result->body, row.body) << row.path;
  }

  // The delegate's routes are behind the same checks, and a refusal is the
  // page with the delegate's sentence.
  for (const char* path : {"/own/ok", "/own/gone", "/resource/7/page"}) {
    const httplib::Result refused = client.Get(path);
    ASSERT_TRUE(refused) << path;
    EXPECT_EQ(refused->status, 403) << path;
    EXPECT_EQ(refused->get_header_value("Content-Type"), "text/html; charset=utf-8") << path;
    EXPECT_NE(refused->body.find("<p>Fake refusal.</p>"), std::string::npos) << refused->body;
  }
  const httplib::Result foreign_tap =
      client.Post("/action", {{"Cookie", std::string(kTokenCookieName) + "=" + token_}},
                  R"({"screen":"main","action":"tap"})", "application/json");
  EXPECT_EQ(foreign_tap->status, 403);
  EXPECT_NE(foreign_tap->body.find("<p>Fake foreign &lt;origin&gt;.</p>"), std::string::npos)
      << foreign_tap->body;

  server_->stop();
  EXPECT_FALSE(delegate_.publishing.load());
}

TEST_F(ServerDelegateTest, EventsStartWithTheDelegatesSnapshot) {
  start(Server::Options{});
  httplib::Client client("127.0.0.1", server_->port());
  client.set_read_timeout(20);
  std::string received;
  client.Get("/events", signed_in(), [&](const char* data, size_t length) {
    received.append(data, length);
    return received.find("\n\n") == std::string::npos;  // one event is enough
  });
  EXPECT_EQ(received, "event: state\ndata: {\"fake\":1}\n\n");
}

// The printed address names the listen address, also a loopback one other
// than 127.0.0.1; its Host used to be refused.
TEST_F(ServerDelegateTest, AcceptsThePrintedAddressOfAnyLoopbackListenAddress) {
  Server::Options options;
  options.listen_address = "127.0.0.2";
  start(options);
  ASSERT_EQ(
      server_->url().rfind("http://127.0.0.2:" + std::to_string(server_->port()) + "/?token=", 0),
      0u)
      << server_->url();
  httplib::Client client("127.0.0.2", server_->port());
  const httplib::Result first = client.Get(("/?token=" + token_).c_str());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 303);
  EXPECT_EQ(first->get_header_value("Set-Cookie"), token_cookie(token_));
}

}  // namespace
}  // namespace web
