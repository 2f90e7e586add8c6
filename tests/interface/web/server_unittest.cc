#include "interface/web/server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>

#include "interface/application.h"
#include "interface/web/security.h"

namespace web {
namespace {

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop_.loop().post_and_wait([&] { application_ = std::make_unique<app::Application>(loop_.loop()); });
    Server::Options options;
    options.port = 0;
    server_ = std::make_unique<Server>(*application_, options);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
    token_ = server_->url().substr(server_->url().find("token=") + 6);
    host_ = "127.0.0.1:" + std::to_string(server_->port());
    cookie_ = std::string(kTokenCookieName) + "=" + token_;
  }
  void TearDown() override {
    server_->stop();
    loop_.loop().post_and_wait([&] { application_.reset(); });
  }

  httplib::Result get(const std::string& path, httplib::Headers headers) {
    httplib::Client client("127.0.0.1", server_->port());
    return client.Get(path.c_str(), headers);
  }
  httplib::Result post(httplib::Headers headers) {
    httplib::Client client("127.0.0.1", server_->port());
    return client.Post("/action", headers, R"({"screen":"none","action":"x"})", "application/json");
  }

  platform::EventLoopThread loop_;
  std::unique_ptr<app::Application> application_;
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
  EXPECT_EQ(get("/", {{"Cookie", cookie_}, {"Host", "evil.example:" + std::to_string(server_->port())}})->status, 403);
  EXPECT_EQ(get("/?token=" + token_, {{"Host", "evil.example"}})->status, 403);
  // POSTs need this server's origin.
  EXPECT_EQ(post({{"Cookie", cookie_}})->status, 403);
  EXPECT_EQ(post({{"Cookie", cookie_}, {"Origin", "http://evil.example"}})->status, 403);
  EXPECT_EQ(post({{"Cookie", cookie_}, {"Origin", "null"}})->status, 403);
  EXPECT_EQ(post({{"Cookie", cookie_}, {"Origin", "http://" + host_}})->status, 404);  // no such screen
  EXPECT_EQ(post({{"Origin", "http://" + host_}})->status, 403);
  // A refusal says what to do: another host name for the same server, or
  // no cookie, gets a page pointing at the printed address.
  for (const httplib::Headers& headers :
       {httplib::Headers{}, httplib::Headers{{"Host", "localhost:" + std::to_string(server_->port())}}}) {
    const httplib::Result refused = get("/", headers);
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(refused->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(refused->body.find("Open the address that <code>corvalane serve</code> printed"),
              std::string::npos)
        << refused->body;
  }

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

TEST_F(ServerTest, EventsStartWithAFullSnapshot) {
  httplib::Client client("127.0.0.1", server_->port());
  std::string received;
  client.Get("/events", {{"Cookie", cookie_}}, [&](const char* data, size_t length) {
    received.append(data, length);
    return received.find("\n\n") == std::string::npos;  // one event is enough
  });
  ASSERT_EQ(received.rfind("event: state\ndata: {", 0), 0u) << received;
  EXPECT_NE(received.find("\"primary\":[]"), std::string::npos);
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

  platform::EventLoopThread loop;
  std::unique_ptr<app::Application> application;
  loop.loop().post_and_wait([&] { application = std::make_unique<app::Application>(loop.loop()); });
  {
    Server server(*application, Server::Options{});
    std::string error;
    ASSERT_TRUE(server.start(&error)) << error << (held ? "" : " (default port taken elsewhere)");
    EXPECT_GT(server.port(), 0);
    EXPECT_NE(server.port(), Server::kDefaultPort);
    EXPECT_NE(server.url().find(":" + std::to_string(server.port()) + "/?token="), std::string::npos);
    server.stop();
  }
  {
    Server::Options options;
    options.port = other;
    Server server(*application, options);
    std::string error;
    EXPECT_FALSE(server.start(&error));
    EXPECT_EQ(error, "cannot listen on 127.0.0.1 port " + std::to_string(other));
  }
  loop.loop().post_and_wait([&] { application.reset(); });
}

}  // namespace
}  // namespace web
