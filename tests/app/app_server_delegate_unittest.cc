/*
 * Tests AppServerDelegate behind a real web::Server on a free port: the refusal pages for wrong
 * tokens, hosts and origins, taps passed as JSON through act, which screen keys the login pages
 * may reach, and the opening event stream. The fixture builds the Application on an
 * EventLoopThread and touches it only through post_and_wait. It starts the server and reads the
 * token from its printed URL to form the host and the cookie that requests carry.
 */
#include "app/app_server_delegate.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "app/application.h"
#include "app/controllers/connect_view_controller.h"
#include "app/dropbox_service.h"
#include "app/web/security.h"
#include "app/web/server.h"

namespace app {
namespace {

using web::kTokenCookieName;
using web::ServerDelegate;

// Answers the tap "echo" with its arguments.
class EchoScreen : public ScreenController {
 public:
  EchoScreen() : ScreenController("echo") {}
  SnapshotJson snapshot() const override { return SnapshotJson::object(); }
  // Returns true for "echo" and "tap" only, so any other action counts as unknown. Only "echo"
  // replies, with the arguments wrapped under "got".
  bool handle_action(const std::string& action, const SnapshotJson& args) override {
    if (action == "echo")
      reply(SnapshotJson::object({{"got", args}}));
    return action == "echo" || action == "tap";
  }
};

// The application behind a started server, on a loop thread of its own.
class AppServerDelegateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // post_and_wait blocks until the loop thread has built the application, so the delegate below
    // is given a finished object.
    loop_.loop().post_and_wait([&] {
      application_ = std::make_unique<Application>(loop_.loop());
      application_->set_root(std::make_unique<EchoScreen>());
    });
    delegate_ = std::make_unique<AppServerDelegate>(*application_, service_);
    web::Server::Options options;
    // Port 0 lets the system choose a free port; server_->port() reports which one.
    options.port = 0;
    server_ = std::make_unique<web::Server>(*delegate_, options);
    std::string error;
    ASSERT_TRUE(server_->start(&error)) << error;
    // The token is everything after "token=" in the URL; the 6 skips those six characters.
    token_ = server_->url().substr(server_->url().find("token=") + 6);
    host_ = "127.0.0.1:" + std::to_string(server_->port());
    cookie_ = std::string(kTokenCookieName) + "=" + token_;
  }
  void TearDown() override {
    // The server stops first, so no request reaches the application while the loop thread destroys
    // it.
    server_->stop();
    loop_.loop().post_and_wait([&] { application_.reset(); });
  }

  httplib::Result get(const std::string& path, httplib::Headers headers) {
    httplib::Client client("127.0.0.1", server_->port());
    return client.Get(path.c_str(), headers);
  }
  httplib::Result post(httplib::Headers headers) {
    httplib::Client client("127.0.0.1", server_->port());
    // Every post sends this same body to /action, naming a screen that does not exist; the refusal
    // rows vary only the headers.
    return client.Post("/action", headers, R"({"screen":"none","action":"x"})", "application/json");
  }
  // The key of the screen `id` shown on top.
  uint64_t key_of(const std::string& id) {
    uint64_t key = 0;
    // find_screen's result is dereferenced unchecked, so pass only the id of a screen that is
    // shown.
    loop_.loop().post_and_wait([&] { key = application_->find_screen(id)->key(); });
    return key;
  }

  platform::EventLoopThread loop_;
  VXDropboxService service_;
  std::unique_ptr<Application> application_;
  std::unique_ptr<AppServerDelegate> delegate_;
  std::unique_ptr<web::Server> server_;
  std::string token_;
  std::string host_;
  std::string cookie_;
};

TEST_F(AppServerDelegateTest, RefusalPagesSayWhatWasWrong) {
  // Each refusal's page says what was wrong: a token of an earlier start
  // (the form every start makes) that the server was restarted, no token or
  // another one how to get in, another host name or origin that.
  const std::string port = std::to_string(server_->port());
  // 64 hex characters have the form every start's token takes, but not this start's, so the server
  // treats the cookie as left over from an earlier start.
  const std::string earlier = std::string(kTokenCookieName) + "=" + std::string(64, 'a');
  const std::string origin = "http://" + host_;
  const struct {
    const char* what;
    bool post;
    httplib::Headers headers;
    std::string path;
    // Post rows leave the path empty, because post always goes to /action.
    const char* says;
  } kRefusals[] = {
      {"nothing", false, {}, "/", "the request carries no token of this server"},
      {"localhost, no cookie",
       false,
       {{"Host", "localhost:" + port}},
       "/",
       "the request carries no token of this server"},
      {"a token of another form", false, {}, "/?token=0123", "carries no token of this server"},
      {"a cookie of another form",
       false,
       {{"Cookie", cookie_ + "x"}},
       "/",
       "carries no token of this server"},
      {"an earlier token", false, {}, "/?token=" + std::string(64, 'b'), "was restarted"},
      {"an earlier cookie", false, {{"Cookie", earlier}}, "/events", "was restarted"},
      {"an earlier cookie's tap",
       true,
       {{"Cookie", earlier}, {"Origin", origin}},
       "",
       "was restarted"},
      {"another host",
       false,
       {{"Cookie", cookie_}, {"Host", "evil.example:" + port}},
       "/",
       "a host name it does not answer to"},
      {"another host with the token",
       false,
       {{"Host", "evil.example"}},
       "/?token=" + token_,
       "a host name it does not answer to"},
      {"another origin",
       true,
       {{"Cookie", cookie_}, {"Origin", "http://evil.example"}},
       "",
       "did not come from the application&#39;s own page"},
      {"no origin",
       true,
       {{"Cookie", cookie_}},
       "",
       "did not come from the application&#39;s own page"},
  };
  for (const auto& row : kRefusals) {
    const httplib::Result refused = row.post ? post(row.headers) : get(row.path, row.headers);
    // The refusals are complete HTTP responses, not dropped connections, so the request must
    // return a result.
    ASSERT_TRUE(refused) << row.what;
    EXPECT_EQ(refused->status, 403) << row.what;
    EXPECT_EQ(refused->get_header_value("Content-Type"), "text/html; charset=utf-8") << row.what;
    // The page escapes the apostrophe as &#39;, so the expected text has to match that form.
    EXPECT_NE(refused->body.find(row.says), std::string::npos) << row.what << ": " << refused->body;
    // No refusal page may repeat the current token, not even to the row that sent it.
    EXPECT_EQ(refused->body.find(token_), std::string::npos) << row.what;
  }
  const httplib::Result restarted = get("/", {{"Cookie", earlier}});
  // Pins the full restart paragraph, where the rows above match only part of it.
  EXPECT_NE(restarted->body.find(
                "<p>The server was restarted. Open the address it printed to go on.</p>"),
            std::string::npos)
      << restarted->body;
}

// Taps cross as JSON text: the arguments reach the screen as the page sent
// them and the screen's answer comes back as text, none for a plain tap.
TEST_F(AppServerDelegateTest, TapsCrossAsJsonText) {
  const struct {
    const char* screen;
    const char* action;
    const char* args;
    ServerDelegate::ActResult result;
    const char* reply;
  } kTaps[] = {
      {"echo", "echo", R"({"n":[1,"x<"],"b":false})", ServerDelegate::ActResult::kDone,
       R"({"got":{"b":false,"n":[1,"x\u003c"]}})"},
      {"echo", "echo", "null", ServerDelegate::ActResult::kDone, R"({"got":null})"},
      {"echo", "tap", "null", ServerDelegate::ActResult::kDone, ""},
      {"echo", "other", "null", ServerDelegate::ActResult::kUnknownAction, ""},
      {"none", "tap", "null", ServerDelegate::ActResult::kNoScreen, ""},
  };
  for (const auto& tap : kTaps) {
    std::string reply;
    EXPECT_EQ(delegate_->act(tap.screen, 0, tap.action, tap.args, &reply), tap.result)
        << tap.screen << " " << tap.action;
    EXPECT_EQ(reply, tap.reply) << tap.screen << " " << tap.action;
  }
}

// The login pages reach only a login screen shown under the key: not
// another screen's key, not one that has closed.
TEST_F(AppServerDelegateTest, LoginPagesReachOnlyAShownLoginScreen) {
  // Presenting on the loop thread puts the login screen on top of the echo screen.
  loop_.loop().post_and_wait(
      [&] { application_->present(std::make_unique<VXConnectViewController>()); });
  const uint64_t login = key_of("dropbox-login");
  const uint64_t echo = key_of("echo");
  std::string url = "unchanged";
  EXPECT_TRUE(delegate_->shown(login));
  // frame_url succeeds for a shown login screen, but leaves url untouched when no page asks for
  // one.
  EXPECT_TRUE(delegate_->frame_url(login, &url));
  EXPECT_EQ(url, "unchanged");  // no page on top asks for one
  // The echo screen's key belongs to the wrong kind of screen, and login + 1000 belongs to no
  // screen.
  for (const uint64_t key : {echo, login + 1000}) {
    bool load = true;
    EXPECT_FALSE(delegate_->shown(key)) << key;
    EXPECT_FALSE(delegate_->should_load(key, "https://example.invalid/", &load)) << key;
    EXPECT_FALSE(delegate_->load_finished(key)) << key;
  }
  // Once the login screen is dismissed, its key no longer reaches the login pages.
  loop_.loop().post_and_wait([&] { application_->dismiss_presented(); });
  EXPECT_FALSE(delegate_->shown(login));
  EXPECT_FALSE(delegate_->frame_url(login, &url));
}

TEST_F(AppServerDelegateTest, EventsStartWithAFullSnapshot) {
  httplib::Client client("127.0.0.1", server_->port());
  std::string received;
  client.Get("/events", {{"Cookie", cookie_}}, [&](const char* data, size_t length) {
    received.append(data, length);
    // Returning false after the first blank line ends the stream, which otherwise stays open.
    return received.find("\n\n") == std::string::npos;  // one event is enough
  });
  // rfind with position 0 tests that the text starts with the state event and its JSON object.
  ASSERT_EQ(received.rfind("event: state\ndata: {", 0), 0u) << received;
  EXPECT_NE(received.find(R"("primary":[{)"), std::string::npos) << received;
  EXPECT_NE(received.find(R"("id":"echo")"), std::string::npos) << received;
}

}  // namespace
}  // namespace app
