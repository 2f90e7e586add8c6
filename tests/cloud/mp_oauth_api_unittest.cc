/*
 * Drives the OAuth API object end to end against a local fake HTTP service. The fixture builds a
 * configuration keyed by domain, in which the loopback entry points the request-token,
 * user-authorization and access-token URLs at the fake. It also gives the delegate a fixed
 * verifier, records failure codes and subscribes to four notifications so their order can be
 * checked. Each test creates the API through make_api, scripts replies with reply, then spins the
 * event loop until some observable state holds. The destructor releases the API before
 * unregistering the observers, while the vectors those observers append to still exist.
 */
#include "cloud/mp_oauth_api.h"

#include <gtest/gtest.h>

#include "cloud/db_json_parser.h"
#include "cloud/oauth_exception.h"
#include "network_fixture.h"

namespace cloud {
namespace {

class MPOAuthAPITest : public cloud_test::NetworkTestBase {
 protected:
  MPOAuthAPITest() {
    const std::string base = "http://" + fake_.host();
    // The raw strings are spliced around base so the three URLs carry the fake's host and port.
    // The "example.com" entry belongs to a domain the fake's host does not match. The loopback
    // entry names OAuth as its one preferred method and nests that method's endpoints under it.
    configuration_ = DBJsonParser()
                         .objectWithString(
                             R"({"example.com": {"MPOAuthRequestTokenURL": "https://example.com/r"},
            "127.0.0.1": {"MPOAuthAuthenticationPreferredMethods": ["MPOAuthAuthenticationMethodOAuth"],
              "MPOAuthAuthenticationMethodOAuth": {
                "MPOAuthRequestTokenURL": ")" +
                             base + R"(/oauth/request_token",
                "MPOAuthUserAuthorizationURL": ")" +
                             base + R"(/authorize",
                "MPOAuthAccessTokenURL": ")" +
                             base + R"(/oauth/access_token"}}})")
                         ->as_object();
    // "v1" is checked later as the oauth_verifier sent on the access-token request.
    delegate_.oauthVerifierForCompletedUserAuthorization = [] {
      return std::optional<std::string>("v1");
    };
    // Only the error code is kept, so a test can compare the whole vector of ints at once.
    delegate_.authenticationDidFailWithError = [this](const DBError& e) {
      failures_.push_back(e.code);
    };
    for (const char* name :
         {MPOAuthNotificationRequestTokenReceived, MPOAuthNotificationAccessTokenReceived,
          MPOAuthNotificationAccessTokenRejected, MPOAuthNotificationErrorHasOccurred}) {
      // The lambda captures name so each notice records which notification fired. defaultCenter is
      // shared by the whole process, so the tokens must be removed in the destructor, or a later
      // notification would reach this destroyed fixture.
      tokens_.push_back(MPOAuthNotificationCenter::defaultCenter().addObserver(
          name, [this, name](const ParameterDictionary&) { notices_.push_back(name); }));
    }
  }
  // api_ goes first so no request it still owns can notify observers that are already gone.
  ~MPOAuthAPITest() override {
    api_.reset();
    for (auto token : tokens_)
      MPOAuthNotificationCenter::defaultCenter().removeObserver(token);
  }

  // Consumer key "ck" and secret "cs", an authentication base of base/ and an API base of
  // base/api/v2/. With autoStart true the flow begins at construction: the first test only waits
  // for the opener. The opener lambda records each authorization URL instead of showing a page.
  std::unique_ptr<MPOAuthAPI> make_api(bool autoStart) {
    const std::string base = "http://" + fake_.host();
    return std::make_unique<MPOAuthAPI>(
        MPOAuthCredentialConcreteStore::Credentials{{kMPOAuthCredentialConsumerKey, "ck"},
                                                    {kMPOAuthCredentialConsumerSecret, "cs"}},
        *URL::URLWithString(base + "/"), *URL::URLWithString(base + "/api/v2/"), autoStart,
        context_, configuration_, &defaults_,
        [this](const std::string& url) { opened_.push_back(url); }, &delegate_);
  }

  void reply(const std::string& path, int status, std::string body) {
    // status and body are captured by value because the handler runs long after reply returns.
    fake_.on("GET", path, [status, body](const httplib::Request&, httplib::Response& r) {
      r.status = status;
      r.set_content(body, "text/plain");
    });
  }

  ParameterDictionary last_query() const {
    // Reads the most recent request the fake received, so it must follow a spin that confirms the
    // request arrived.
    return MPURLRequestParameter::parameterDictionaryFromString(fake_.requests().back().query);
  }

  JsonObject configuration_;
  MPOAuthAuthenticationMethodOAuthDelegate delegate_;
  std::unique_ptr<MPOAuthAPI> api_;
  std::vector<std::string> opened_;
  // Notification names in arrival order, which the tests compare position by position.
  std::vector<std::string> notices_;
  std::vector<int> failures_;
  std::vector<MPOAuthNotificationCenter::Token> tokens_;
};

// Walks the whole three-legged flow: request token, authorization page, access token, signed API
// calls, a rejected token, then discarding the credentials.
TEST_F(MPOAuthAPITest, ThreeLeggedFlow) {
  reply("/oauth/request_token", 200,
        "oauth_token=rt&oauth_token_secret=rs&oauth_callback_confirmed=true");
  reply("/oauth/access_token", 200,
        "oauth_token=at&oauth_token_secret=as&oauth_session_handle=sh&oauth_expires_in=3600");
  api_ = make_api(true);
  EXPECT_EQ(api_->credentials().signatureMethod(), "HMAC-SHA1");
  // The opener is called only once the request token has arrived and the authorize URL is built.
  ASSERT_TRUE(spin([&] { return !opened_.empty(); }));
  ParameterDictionary sent = last_query();
  EXPECT_EQ(sent["oauth_callback"], "oob");
  EXPECT_EQ(sent["oauth_consumer_key"], "ck");
  // No token exists yet, so this first call carries no oauth_token, and the callback is "oob".
  EXPECT_EQ(sent.count("oauth_token"), 0u);
  EXPECT_EQ(sent["oauth_signature_method"], "HMAC-SHA1");
  // A 20-byte HMAC-SHA1 digest in Base64 takes 4 * ceil(20 / 3) = 28 characters.
  EXPECT_EQ(sent["oauth_signature"].size(), 28u);
  // 1.0a: the callback was confirmed, so the page gets only the token.
  EXPECT_EQ(opened_,
            std::vector<std::string>{"http://" + fake_.host() + "/authorize?oauth_token=rt"});
  // authenticationMethod returns the base type; the configuration lists only the OAuth method, so
  // the cast holds.
  EXPECT_TRUE(static_cast<MPOAuthAuthenticationMethodOAuth*>(api_->authenticationMethod())
                  ->oauth10aModeActive());
  EXPECT_EQ(api_->credentials().requestToken(), "rt");
  // The request token is also persisted under its credential name, not only kept in memory.
  EXPECT_EQ(api_->credentials().findValueFromKeychainUsingName(kMPOAuthCredentialRequestToken),
            "rt");
  EXPECT_FALSE(api_->isAuthenticated());

  // The user authorised: the request token becomes the access token.
  api_->authenticate();
  // Waiting for both conditions ensures the access-token exchange has fully finished before stored
  // state is read.
  ASSERT_TRUE(spin([&] { return api_->isAuthenticated() && api_->activeLoaderCount() == 0; }));
  sent = last_query();
  EXPECT_EQ(sent["oauth_token"], "rt");
  EXPECT_EQ(sent["oauth_verifier"], "v1");
  EXPECT_EQ(api_->credentials().accessToken(), "at");
  EXPECT_EQ(api_->credentials().sessionHandle(), "sh");
  // After the exchange the request token is gone from memory and from the keychain, while the
  // access-token secret "as" is persisted.
  EXPECT_FALSE(api_->credentials().requestToken());
  EXPECT_FALSE(api_->credentials().findValueFromKeychainUsingName(kMPOAuthCredentialRequestToken));
  EXPECT_EQ(api_->credentials().findValueFromKeychainUsingName(kMPOAuthCredentialAccessTokenSecret),
            "as");
  // After a reply with oauth_expires_in, an expiry date is stored in the preferences and the
  // refresh timer is running.
  EXPECT_TRUE(defaults_.json_for_key("MPOAuthAutomaticTokenRefreshLastExpiryDate"));
  EXPECT_TRUE(api_->authenticationMethod()->refreshTimerRunning());
  EXPECT_EQ(notices_, (std::vector<std::string>{MPOAuthNotificationRequestTokenReceived,
                                                MPOAuthNotificationAccessTokenReceived}));

  // Signed calls against the base URL.
  reply("/api/v2/items", 200, "[1,2]");
  std::string answer;
  MPOAuthTarget target;
  target.action = [&](const std::string& url, const std::string& text) {
    answer = url + " " + text;
  };
  // "items" is relative, so it resolves against the API base and the fake sees /api/v2/items,
  // signed with the access token "at".
  api_->performMethod(std::string("items"), target);
  ASSERT_TRUE(spin([&] { return !answer.empty(); }));
  // The target receives the URL and the text; everything after the first space is the body.
  EXPECT_EQ(answer.substr(answer.find(' ') + 1), "[1,2]");
  EXPECT_EQ(last_query()["oauth_token"], "at");
  EXPECT_EQ(api_->dataForMethod("items"), "[1,2]");

  // A rejected access token is announced.
  reply("/api/v2/gone", 401, "oauth_problem=token_rejected");
  // The leading slash resolves against the host root and keeps the full path. A 401 carrying
  // oauth_problem=token_rejected adds two notices, the rejection and then the general error,
  // taking the count from 2 to 4.
  api_->performMethod(std::string("/api/v2/gone"), MPOAuthTarget());
  ASSERT_TRUE(spin([&] { return notices_.size() == 4; }));
  EXPECT_EQ(notices_[2], MPOAuthNotificationAccessTokenRejected);
  EXPECT_EQ(notices_[3], MPOAuthNotificationErrorHasOccurred);

  // Discarding drops the tokens, but the consumer key given at construction remains.
  api_->discardCredentials();
  EXPECT_FALSE(api_->isAuthenticated());
  EXPECT_FALSE(api_->credentials().accessToken());
  EXPECT_EQ(api_->credentials().consumerKey(), "ck");
  expect_no_secret_logged({"cs", "as", "rs"});
}

// Covers a missing method, relative URL resolution, a refused connection and a configuration with
// no matching domain.
TEST_F(MPOAuthAPITest, MisuseAndFailures) {
  api_ = make_api(false);
  try {
    // std::nullopt as the method throws at once; the message names the URL the method would have
    // been resolved against.
    api_->performMethod(std::nullopt, *URL::URLWithString("http://" + fake_.host()), {},
                        MPOAuthTarget());
    ADD_FAILURE() << "no exception";
  } catch (const OAuthException& e) {
    EXPECT_EQ(e.name(), "MPOAuthNilMethodRequestException");
    EXPECT_EQ(std::string(e.what()),
              "Nil was passed as the method to be performed on http://" + fake_.host());
  }
  // "x" replaces the last segment, so /a/b becomes /a/x. "/x" replaces the whole path and drops
  // the query.
  EXPECT_EQ(MPOAuthAPI::resolve("x", *URL::URLWithString("http://h/a/b")).absoluteString(),
            "http://h/a/x");
  EXPECT_EQ(MPOAuthAPI::resolve("/x", *URL::URLWithString("http://h/a/b?q")).absoluteString(),
            "http://h/x");

  // A network failure reaches the delegate.
  std::string closed;
  {
    // The service is destroyed at the closing brace, so its host names a port where the connection
    // is expected to be refused.
    cloud_test::FakeService gone;
    closed = gone.host();
  }
  // Here the endpoint keys sit directly under the domain, with no preferred-methods list. The
  // failed connection to the closed host shows this form is still read.
  configuration_ =
      DBJsonParser()
          .objectWithString(
              R"({"127.0.0.1": {"MPOAuthRequestTokenURL": "http://)" + closed +
              R"(/r", "MPOAuthUserAuthorizationURL": "http://h/a", "MPOAuthAccessTokenURL": "http://h/t"}})")
          ->as_object();
  api_ = make_api(true);
  ASSERT_TRUE(spin([&] { return !failures_.empty(); }));
  // Exactly one failure reaches the delegate, carrying the platform's cannot-connect code.
  EXPECT_EQ(failures_, std::vector<int>{platform::kURLErrorCannotConnectToHost});

  // Without a matching domain there is no configuration to use.
  configuration_ = JsonObject();
  try {
    make_api(false);
    ADD_FAILURE() << "no exception";
  } catch (const OAuthException& e) {
    EXPECT_EQ(std::string(e.what()), "Incorrect number of oauth authorization methods");
  }
}

}  // namespace
}  // namespace cloud
