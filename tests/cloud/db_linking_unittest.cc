/*
 * Tests the account-linking path: the query-string and path helpers, the session's link request
 * and its handling of the reply URL, and the web login controller that shows the login page and
 * decides where each navigation goes. DBSessionLinkTest builds a session over in-memory
 * preferences, which keep the link nonce under "dropbox.sync.nonce". It also builds an application
 * record whose URL schemes, open hooks and device kind the tests change between steps.
 * DBConnectControllerTest adds recording fakes for the web view, navigator and alerts, and routes
 * the application's URL hand-over back into the session. It starts each test with one loaded login
 * controller already on the navigator's stack.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "cloud/db_connect_controller.h"
#include "cloud/db_link_helpers.h"
#include "cloud/db_service.h"
#include "cloud/db_session.h"
#include "cloud_test_util.h"
#include "network_fixture.h"
#include "platform/preferences.h"

namespace cloud {
namespace {

// ---------------------------------------------------------------------------
// Query strings and paths

TEST(DBLinkHelpersTest, QueryParsing) {
  // Trace of the expected map: the later "a=b" overwrites "a=x%2Fy", keys are not percent-decoded
  // so "k%20" stays, "bare" without '=' is dropped, "c=1=2" keeps only "1", an empty value is
  // kept, and "d=%zz", with a malformed escape, is dropped.
  const std::map<std::string, std::string> fields =
      dictionaryWithQueryString(std::string("a=x%2Fy&k%20=v&bare&c=1=2&a2=&d=%zz&a=b"));
  EXPECT_EQ(fields, (std::map<std::string, std::string>{
                        {"a", "b"}, {"k%20", "v"}, {"c", "1"}, {"a2", ""}}));
  // Values, unlike keys, are percent-decoded: "%2F" becomes '/'.
  EXPECT_EQ(dictionaryWithQueryString(std::string("a=x%2Fy")).at("a"), "x/y");
  // A missing query and an empty one both yield an empty map.
  EXPECT_TRUE(dictionaryWithQueryString(std::nullopt).empty());
  EXPECT_TRUE(dictionaryWithQueryString(std::string("")).empty());
  EXPECT_EQ(DBSession::parseURLParams(std::string("uid=7")).at("uid"), "7");
}

TEST(DBLinkHelpersTest, UrlRepresentationEscapesBothSides) {
  EXPECT_EQ(urlRepresentation({{"a b", "c&d"}}), "a%20b=c%26d");
  // Every reserved character, the space and the double quote are percent-escaped, while "~-._" is
  // left as is; pairs are joined with '&'.
  EXPECT_EQ(urlRepresentation({{"k", "!*'();:@&=+$,/?%#[] \""}, {"z", "~-._"}}),
            "k=%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20%22&z=~-._");
  EXPECT_EQ(urlRepresentation({}), "");
}

TEST(DBLinkHelpersTest, DropboxPaths) {
  // The root path normalizes to the empty string.
  EXPECT_EQ(normalizedDropboxPath("/"), "");
  EXPECT_TRUE(isEqualToDropboxPath("/Foo/Bar", "/foo/bar"));
  // Comparison folds both case and Unicode normalization: a precomposed capital E with acute
  // equals a plain e followed by a combining acute accent.
  EXPECT_TRUE(isEqualToDropboxPath("/Caf\u00c9", "/cafe\u0301"));
  EXPECT_FALSE(isEqualToDropboxPath("/a", "/b"));
  // Components start with "/" for the root; the query and a trailing slash are dropped, and a URL
  // with no path yields no components at all.
  EXPECT_EQ(dbPathComponents("https://h/1/connect?x=1"),
            (std::vector<std::string>{"/", "1", "connect"}));
  EXPECT_EQ(dbPathComponents("https://h/1/connect/"),
            (std::vector<std::string>{"/", "1", "connect"}));
  EXPECT_TRUE(dbPathComponents("db-k://").empty());
}

// ---------------------------------------------------------------------------
// The session's link request and reply

class DBSessionLinkTest : public cloud_test::CloudTestBase {
 protected:
  DBSessionLinkTest() {
    // The session reads and writes its nonce through defaults_, so tests can seed it and inspect
    // it.
    session_ = DBSession::create("appkey", "app&secret", kDBRootAppFolder, &defaults_);
    app_.urlSchemes = {"db-appkey"};
    env_.application = &app_;
    // Yields no web view; DBConnectControllerTest replaces this factory with one that records.
    env_.makeWebView = [] { return std::unique_ptr<DBWebView>(); };
    endpoints_.webHost = "web.test";
  }

  // Reads as empty when no nonce is stored, so tests can check both that a nonce was made and that
  // it was consumed.
  std::string stored_nonce() { return defaults_.string_for_key("dropbox.sync.nonce").value_or(""); }

  platform::MemoryPreferences defaults_;
  RefPtr<DBSession> session_;
  DBApplication app_;
  DBConnectEnvironment env_;
  ServiceEndpoints endpoints_;
};

// The tag is the low four bytes of SHA-1 of the secret, as sha1sum gives it.
TEST_F(DBSessionLinkTest, ConnectTagMatchesSha1sum) {
  // Needs a shell with printf and sha1sum; if the tool is absent, the popen still succeeds and the
  // 40-byte read below fails instead.
  FILE* pipe = popen("printf '%s' 'app&secret' | sha1sum", "r");
  ASSERT_NE(pipe, nullptr);
  char digest[41] = {};
  ASSERT_EQ(fread(digest, 1, 40, pipe), 40u);
  pclose(pipe);
  // Hex digits 32 to 39 are the digest's last four bytes; "%lx" drops leading zeros, so a digest
  // ending in "00ab12cd" gives the tag "ab12cd".
  const unsigned long low = std::stoul(std::string(digest + 32, 8), nullptr, 16);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%lx", low);
  EXPECT_EQ(DBSession::connectTag("app&secret"), expected);
}

TEST_F(DBSessionLinkTest, ReplyHandling) {
  EXPECT_EQ(session_->appScheme(), "db-appkey");
  defaults_.set_string_for_key("dropbox.sync.nonce", "N1");
  const std::string connect =
      "db-appkey://1/connect?oauth_token=t%2F1&oauth_token_secret=s1&uid=42&state=N1";
  struct Row {
    std::string url;
    bool answer;
  };
  // A reply with another scheme, or with host "2" rather than "1", is not this session's: it is
  // answered false and leaves the nonce alone.
  const std::vector<Row> not_ours = {
      {"other://1/connect?state=N1", false},
      {"db-appkey://2/connect?state=N1", false},
  };
  for (const Row& row : not_ours)
    EXPECT_EQ(session_->handleOpenURL(row.url), row.answer) << row.url;
  EXPECT_EQ(stored_nonce(), "N1");  // untouched by replies that are not ours

  // The reply's state=N1 matches the stored nonce, so the session links user 42 with the decoded
  // token "t/1" and then clears the nonce.
  EXPECT_TRUE(session_->handleOpenURL(connect));
  EXPECT_TRUE(session_->isLinked());
  EXPECT_EQ(session_->credentialStoreForUserId(std::string("42"))->accessToken(), "t/1");
  EXPECT_EQ(stored_nonce(), "");
  // The nonce was consumed: the same reply again is refused.
  session_->unlinkAll();
  // With the nonce cleared the state no longer matches, so the same reply is refused and logged as
  // an error.
  EXPECT_FALSE(session_->handleOpenURL(connect));
  EXPECT_FALSE(session_->isLinked());
  EXPECT_NE(lines_.back().find("[ERROR] unable to verify link request"), std::string::npos);

  // Other paths under the app's scheme, including cancel and an empty path, are still claimed as
  // handled.
  EXPECT_TRUE(session_->handleOpenURL("db-appkey://1/cancel"));
  EXPECT_TRUE(session_->handleOpenURL("db-appkey://1/"));
  EXPECT_TRUE(session_->handleOpenURL("db-appkey://1/other"));
  expect_no_secret_logged({"s1"});
}

TEST_F(DBSessionLinkTest, LinkRequestGoesToTheAppOrTheWebLogin) {
  // Records the last controller presented for the web login and whether a form sheet was asked
  // for.
  struct Root : DBRootController {
    void presentLogin(const RefPtr<DBConnectController>& controller,
                      bool formSheet,
                      bool) override {
      presented = controller;
      sheet = formSheet;
    }
    RefPtr<DBConnectController> presented;
    bool sheet = false;
  } root;

  // Not registered for its scheme: nothing happens.
  app_.urlSchemes.clear();
  // With no matching scheme, linking stops before any nonce is stored, and only a log line says
  // why.
  session_->linkUserId(std::string("42"), &root, env_, endpoints_);
  EXPECT_FALSE(root.presented);
  EXPECT_EQ(stored_nonce(), "");
  EXPECT_NE(lines_.back().find("unable to link; app isn't registered for correct URL scheme "
                               "(db-appkey)"),
            std::string::npos);

  app_.urlSchemes = {"db-other", "db-appkey"};
  std::string opened;
  // Only the "dbapi-2" connect URL can be opened, so linking hands the request to that URL instead
  // of presenting the web login.
  app_.canOpenURL = [](const std::string& url) { return url == "dbapi-2://1/connect"; };
  app_.openURL = [&](const std::string& url) { opened = url; };
  session_->linkUserId(std::string("42"), &root, env_, endpoints_);
  const std::string tag = DBSession::connectTag("app&secret");
  // Query fields appear in alphabetical order: k is the app key, s the tag, state the fresh nonce
  // and u the requested user.
  EXPECT_EQ(opened, "dbapi-2://1/connect?k=appkey&s=" + tag + "&state=" + stored_nonce() + "&u=42");
  // Each link request stores a fresh nonce of 36 characters.
  EXPECT_EQ(stored_nonce().size(), 36u);

  // Without canOpenURL the app route is unavailable, and on a pad the web login is presented as a
  // form sheet.
  app_.canOpenURL = nullptr;
  app_.isPad = true;
  session_->linkUserId(std::string("unknown"), &root, env_, endpoints_);
  ASSERT_TRUE(root.presented);
  EXPECT_TRUE(root.sheet);
  // The web login URL uses the endpoints' web host and carries the same k, s and state fields
  // followed by "easl=1"; the user id is not sent.
  EXPECT_EQ(root.presented->url(), "https://web.test/1/connect_login?k=appkey&s=" + tag +
                                       "&state=" + stored_nonce() + "&easl=1");
  EXPECT_EQ(root.presented->title(), "Dropbox");
  EXPECT_TRUE(root.presented->hasCancelButton());
}

// ---------------------------------------------------------------------------
// The web login's decisions

class FakeWebView : public DBWebView {
 public:
  explicit FakeWebView(std::vector<std::string>* log) : log_(log) {}
  void loadRequest(const std::string& url, double timeout) override {
    log_->push_back("load " + url + " " + std::to_string(static_cast<int>(timeout)));
    loading_ = true;
  }
  void stopLoading() override {
    log_->push_back("stop");
    loading_ = false;
  }
  bool isLoading() const override { return loading_; }
  void evaluateJavaScript(const std::string& script) override { log_->push_back("js " + script); }
  void setHidden(bool hidden) override { log_->push_back(hidden ? "hide" : "show"); }
  void fadeIn(double) override { log_->push_back("fade"); }

 private:
  std::vector<std::string>* log_;
  bool loading_ = false;
};

// Keeps pushed controllers on a plain stack, counts the pops, and records the animated flag of
// each dismissal.
class FakeNavigator : public DBNavigator {
 public:
  void pushController(const RefPtr<DBConnectController>& controller, bool) override {
    stack.push_back(controller);
  }
  void popController(bool) override {
    stack.pop_back();
    ++pops;
  }
  size_t controllerCount() const override { return stack.size(); }
  void dismissModal(bool animated) override { dismissed.push_back(animated); }

  std::vector<RefPtr<DBConnectController>> stack;
  std::vector<bool> dismissed;
  int pops = 0;
};

// Keeps each alert shown, so tests can read its title, message, buttons and delegate flag.
class FakeAlerts : public DBAlertPresenter {
 public:
  void show(const DBAlert& alert) override { shown.push_back(alert); }
  std::vector<DBAlert> shown;
};

class DBConnectControllerTest : public DBSessionLinkTest {
 protected:
  DBConnectControllerTest() {
    // Network start and stop calls are counted through this delegate; the destructor clears it
    // before network_ is destroyed.
    DBRequest::setNetworkRequestDelegate(&network_);
    env_.makeWebView = [this] { return std::make_unique<FakeWebView>(&web_); };
    env_.alerts = &alerts_;
    // Acts as the application delegate: it records each handed URL with its source and passes the
    // URL to the session, so a reply from the login links the user.
    app_.openURLSourceApplication = [this](const std::string& url, const std::string& source) {
      handed_.push_back(url + " from " + source);
      return session_->handleOpenURL(url);
    };
    // URLs sent outside the app are only recorded.
    app_.openURL = [this](const std::string& url) { outside_.push_back(url); };
    login_ = DBConnectController::initWithUrl(kPage, nullptr, session_.get(), env_);
    // The first controller is placed on the stack here, so the stack sizes in the tests start at
    // one.
    navigator_.stack.push_back(login_);
    login_->setNavigator(&navigator_);
    login_->viewDidLoad();
  }
  ~DBConnectControllerTest() override { DBRequest::setNetworkRequestDelegate(nullptr); }

  static constexpr const char* kPage = "https://web.test/1/connect_login?k=appkey&s=1&state=N";

  cloud_test::CountingNetworkDelegate network_;
  std::vector<std::string> web_;
  FakeNavigator navigator_;
  FakeAlerts alerts_;
  std::vector<std::string> handed_;
  std::vector<std::string> outside_;
  RefPtr<DBConnectController> login_;
};

TEST_F(DBConnectControllerTest, LoadsHiddenThenShowsThePage) {
  // The view is hidden before the page starts loading, with a timeout of 20 seconds.
  EXPECT_EQ(web_, (std::vector<std::string>{"hide", std::string("load ") + kPage + " 20"}));
  login_->webViewDidStartLoad();
  // Finishing the load runs two scripts that turn off the touch callout and text selection and
  // then shows the view; the network indicator has started and stopped once.
  login_->webViewDidFinishLoad();
  EXPECT_TRUE(login_->hasLoaded());
  EXPECT_EQ(web_[2], "js document.documentElement.style.webkitTouchCallout = \"none\";");
  EXPECT_EQ(web_[3], "js document.documentElement.style.webkitUserSelect = \"none\";");
  EXPECT_EQ(web_.back(), "show");
  EXPECT_EQ(network_.started, 1);
  EXPECT_EQ(network_.stopped, 1);
}

TEST_F(DBConnectControllerTest, NavigationDecisions) {
  defaults_.set_string_for_key("dropbox.sync.nonce", "N");
  struct Row {
    const char* name;
    std::string url;
    bool loads_here;
    size_t pushed;      // controllers on the stack afterwards
    const char* title;  // title of the pushed page
    size_t handed;      // URLs handed to the application delegate so far
    size_t dismissed;   // dismissals so far
  };
  // Rows run in order on one controller, so the counts accumulate. A URL with the same path loads
  // in place, and any other web path pushes a controller titled by its embed_title or the default.
  // A foreign scheme is opened outside and cancels the login, and the app's own scheme is handed
  // to the delegate and dismisses.
  const std::vector<Row> rows = {
      {"same path, other query", "https://web.test/1/connect_login?k=appkey&cont=2", true, 1,
       nullptr, 0, 0},
      {"another path with a title", "https://web.test/1/signup?embed_title=Create%20account", false,
       2, "Create account", 0, 0},
      {"another path without one", "https://web.test/1/help", false, 3, "Dropbox", 0, 0},
      {"store link", "itms-apps://itunes.example/app", false, 3, nullptr, 1, 1},
      {"the app's own scheme",
       "db-appkey://1/connect?oauth_token=t&oauth_token_secret=s&uid=9&state=N", false, 3, nullptr,
       2, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // True only when the web view should load the URL itself; in every other row the controller
    // acts on the URL instead.
    EXPECT_EQ(login_->webViewShouldStartLoadWithRequest(row.url), row.loads_here);
    EXPECT_EQ(navigator_.stack.size(), row.pushed);
    if (row.title) {
      EXPECT_EQ(navigator_.stack.back()->title(), row.title);
      EXPECT_FALSE(navigator_.stack.back()->hasCancelButton());
      EXPECT_EQ(navigator_.stack.back()->url(), row.url);
    }
    EXPECT_EQ(handed_.size(), row.handed);
    EXPECT_EQ(navigator_.dismissed.size(), row.dismissed);
  }
  // The store link went outside and was answered with a cancel reply.
  EXPECT_EQ(outside_, std::vector<std::string>{"itms-apps://itunes.example/app"});
  // After sending the store link outside, the login hands over a cancel reply with a fixed source
  // name and dismisses without animation.
  EXPECT_EQ(handed_[0], "db-appkey://1/cancel from com.getdropbox.Dropbox");
  EXPECT_EQ(navigator_.dismissed[0], false);
  // The app-scheme reply linked the user through the application delegate.
  EXPECT_TRUE(session_->isLinked());
  EXPECT_EQ(session_->userIds(), std::vector<std::string>{"9"});
}

TEST_F(DBConnectControllerTest, CancelHandsTheCancelReplyOver) {
  // An explicit cancel dismisses with animation, unlike the dismissal after an outside link.
  login_->cancel();
  EXPECT_EQ(navigator_.dismissed, std::vector<bool>{true});
  EXPECT_EQ(handed_, std::vector<std::string>{"db-appkey://1/cancel from com.getdropbox.Dropbox"});

  // Without a delegate that takes URLs the link never completes.
  app_.openURLSourceApplication = nullptr;
  // With neither openURLSourceApplication nor handleOpenURL set, openUrl returns false and logs;
  // once handleOpenURL alone is set, the URL goes to it.
  EXPECT_FALSE(login_->openUrl("db-appkey://1/cancel"));
  EXPECT_NE(lines_.back().find("app delegate does not implement"), std::string::npos);
  bool handled = false;
  app_.handleOpenURL = [&](const std::string&) { return handled = true; };
  EXPECT_TRUE(login_->openUrl("db-appkey://1/cancel"));
  EXPECT_TRUE(handled);
}

TEST_F(DBConnectControllerTest, FailedLoadsAndTheirAlerts) {
  struct Row {
    const char* name;
    std::string domain;
    int code;
    bool loaded_before;
    const char* title;  // null: no alert
    const char* message;
  };
  // Offline and lost-connection codes get their own texts, any other code or domain falls back to
  // the generic one, and a cancelled or replaced load shows no alert.
  const std::vector<Row> rows = {
      {"offline", "NSURLErrorDomain", -1009, false, "No internet connection",
       "Try again once you have an internet connection."},
      {"timed out", "NSURLErrorDomain", -1001, false, "Internet connection lost",
       "Please try again."},
      {"cannot connect", "NSURLErrorDomain", -1004, true, "Internet connection lost",
       "Please try again."},
      {"other", "NSURLErrorDomain", -1011, false, "Unknown Error Occurred",
       "There was an error loading Dropbox. Please try again."},
      {"other domain", "SomeDomain", -1009, false, "Unknown Error Occurred",
       "There was an error loading Dropbox. Please try again."},
      {"cancelled", "NSURLErrorDomain", -999, false, nullptr, nullptr},
      {"replaced", "WebKitErrorDomain", 102, false, nullptr, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RefPtr<DBConnectController> login =
        DBConnectController::initWithUrl(kPage, nullptr, session_.get(), env_);
    login->viewDidLoad();
    // A failure after a finished load gets a plain OK alert; one whose page never finished offers
    // Retry and a delegate to act on the answer.
    if (row.loaded_before)
      login->webViewDidFinishLoad();
    alerts_.shown.clear();
    login->webViewDidFailLoadWithError(row.domain, row.code, "failure");
    if (!row.title) {
      EXPECT_TRUE(alerts_.shown.empty());
      continue;
    }
    ASSERT_EQ(alerts_.shown.size(), 1u);
    const DBAlert& alert = alerts_.shown[0];
    EXPECT_EQ(alert.title, row.title);
    EXPECT_EQ(alert.message, row.message);
    if (row.loaded_before) {
      EXPECT_EQ(alert.cancelButton, "OK");
      EXPECT_TRUE(alert.otherButtons.empty());
      EXPECT_FALSE(alert.hasDelegate);
    } else {
      EXPECT_EQ(alert.cancelButton, "Cancel");
      EXPECT_EQ(alert.otherButtons, std::vector<std::string>{"Retry"});
      EXPECT_TRUE(alert.hasDelegate);
    }
  }
  // Each of the seven failures stops the network indicator, plus one stop from the finished load
  // in the "cannot connect" row.
  EXPECT_EQ(network_.stopped, 7 + 1);  // every failure, and the one finished load
}

TEST_F(DBConnectControllerTest, AlertAnswers) {
  login_->webViewDidFailLoadWithError("NSURLErrorDomain", -1009, "offline");
  ASSERT_TRUE(login_->alertView());
  web_.clear();
  // Index 1 is Retry: it reloads the original page with the same 20-second timeout and clears the
  // alert.
  login_->alertViewClickedButtonAtIndex(1);  // Retry
  EXPECT_EQ(web_, std::vector<std::string>{std::string("load ") + kPage + " 20"});
  EXPECT_FALSE(login_->alertView());

  // Cancel on a pushed page goes back one page; on the first it cancels.
  login_->webViewShouldStartLoadWithRequest("https://web.test/1/other");
  ASSERT_EQ(navigator_.stack.size(), 2u);
  RefPtr<DBConnectController> pushed = navigator_.stack.back();
  pushed->viewDidLoad();
  pushed->webViewDidFailLoadWithError("NSURLErrorDomain", -1001, "lost");
  // Cancel on the pushed page pops it without handing over any reply; the same button on the first
  // page cancels the login.
  pushed->alertViewClickedButtonAtIndex(0);
  EXPECT_EQ(navigator_.pops, 1);
  EXPECT_TRUE(handed_.empty());
  login_->webViewDidFailLoadWithError("NSURLErrorDomain", -1001, "lost");
  login_->alertViewClickedButtonAtIndex(0);
  EXPECT_EQ(handed_, std::vector<std::string>{"db-appkey://1/cancel from com.getdropbox.Dropbox"});
}

}  // namespace
}  // namespace cloud
