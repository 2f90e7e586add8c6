#ifndef CLOUD_MP_OAUTH_API_H_
#define CLOUD_MP_OAUTH_API_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/ref_ptr.h"
#include "base/refcountable.h"
#include "cloud/db_error.h"
#include "cloud/db_service.h"
#include "cloud/json_value.h"
#include "cloud/mp_oauth_credential_concrete_store.h"
#include "cloud/mp_oauth_url_request.h"
#include "platform/event_loop.h"
#include "platform/http_transport.h"

namespace platform {
class Preferences;
}

// A generic OAuth 1.0 / 1.0a client: the three-legged flow (request token,
// the user's authorisation in a browser, access token), tokens kept in a
// credential store and its secret-store items, a refreshed access token,
// and signed calls against a base URL.
//
// Everything runs on the thread of the given event loop (answers arrive
// there); the synchronous loads block the calling thread on a loop of their
// own. Misuse throws OAuthException with the texts the client has always
// used; network failures go to the target's failure callback.

namespace cloud {

class MPOAuthAPI;
class MPOAuthAPIRequestLoader;
class MPOAuthAuthenticationMethod;

// Notification names, and a process-wide centre that posts them to every
// observer of the name, on the posting thread. Observers are added and
// removed on the thread that posts (the loop's).
extern const char* const MPOAuthNotificationRequestTokenReceived;
extern const char* const MPOAuthNotificationRequestTokenRejected;
extern const char* const MPOAuthNotificationAccessTokenReceived;
extern const char* const MPOAuthNotificationAccessTokenRejected;
extern const char* const MPOAuthNotificationAccessTokenRefreshed;
extern const char* const MPOAuthNotificationErrorHasOccurred;

class MPOAuthNotificationCenter {
 public:
  using Observer = std::function<void(const ParameterDictionary& userInfo)>;
  using Token = uint64_t;

  static MPOAuthNotificationCenter& defaultCenter();
  Token addObserver(const std::string& name, Observer observer);
  void removeObserver(Token token);
  void post(const std::string& name, const ParameterDictionary& userInfo);

 private:
  struct Entry {
    std::string name;
    Observer observer;
  };
  std::map<Token, Entry> observers_;
  Token next_ = 1;
};

// Where a loader's answer goes. A target that takes the loader itself (the
// phone's internal clients) sets loaderAction; any other sets action, which
// gets the request's URL and the reply as text.
struct MPOAuthTarget {
  std::function<void(MPOAuthAPIRequestLoader* loader, const std::string& data)> loaderAction;
  std::function<void(const std::string& url, const std::string& responseString)> action;
  std::function<void(MPOAuthAPIRequestLoader* loader, const DBError& error)> didFailWithError;
};

// Signs requests with a store's parameters and sends them.
class MPOAuthConnection {
 public:
  // Adds the store's protocol parameters, signs, and starts the exchange;
  // events go to delegate on the context's loop.
  static std::unique_ptr<platform::HttpTransport::Exchange> connectionWithRequest(
      MPOAuthURLRequest& request,
      platform::HttpListener* delegate,
      MPOAuthCredentialConcreteStore& credentials,
      const DBNetworkContext& context);
  // The same, waiting for the whole reply on the calling thread. Returns
  // the body; *response and *error tell the rest.
  static std::string sendSynchronousRequest(MPOAuthURLRequest& request,
                                            MPOAuthCredentialConcreteStore& credentials,
                                            const DBNetworkContext& context,
                                            MPOAuthURLResponse* response,
                                            std::optional<DBError>* error);
};

// Loads one request and inspects its reply for tokens and problems.
// Reference counted (not atomically); the API holds it while it loads.
class MPOAuthAPIRequestLoader : public Refcountable, private platform::HttpListener {
 public:
  static RefPtr<MPOAuthAPIRequestLoader> initWithRequest(MPOAuthURLRequest request);
  static RefPtr<MPOAuthAPIRequestLoader> initWithURL(const URL& url);

  void setCredentials(RefPtr<MPOAuthCredentialConcreteStore> credentials) {
    credentials_ = std::move(credentials);
  }
  void setTarget(MPOAuthTarget target) { target_ = std::move(target); }
  // Throws OAuthException without credentials or a consumer key.
  // synchronously: blocks until the reply is in, then inspects it and calls
  // the target; otherwise the same happens later on the context's loop.
  void loadSynchronously(bool synchronously, const DBNetworkContext& context);

  const MPOAuthURLRequest& oauthRequest() const { return oauthRequest_; }
  const MPOAuthURLResponse& oauthResponse() const { return oauthResponse_; }
  const std::string& data() const { return data_; }
  // The data decoded (UTF-8 is the only encoding kept as text).
  const std::string& responseString() const { return data_; }
  bool finished() const { return finished_; }
  // Called when the load ended either way (the API forgets the loader).
  void setOnDone(std::function<void(MPOAuthAPIRequestLoader*)> done) { done_ = std::move(done); }
  void cancel();

 protected:
  ~MPOAuthAPIRequestLoader() override = default;

 private:
  explicit MPOAuthAPIRequestLoader(MPOAuthURLRequest request);
  void http_response(const platform::HttpResponse& response) override;
  void http_data(std::string_view data) override;
  void http_finished() override;
  void http_failed(int code, const std::string& message) override;
  void inspect_reply();
  void finish_loading();

  RefPtr<MPOAuthCredentialConcreteStore> credentials_;
  MPOAuthURLRequest oauthRequest_;
  MPOAuthURLResponse oauthResponse_;
  std::string data_;
  MPOAuthTarget target_;
  std::unique_ptr<platform::HttpTransport::Exchange> connection_;
  std::function<void(MPOAuthAPIRequestLoader*)> done_;
  bool finished_ = false;
};

// The answers an OAuth authentication method asks of its delegate; each is
// optional.
struct MPOAuthAuthenticationMethodOAuthDelegate {
  std::function<std::optional<std::string>()> callbackURLForCompletedUserAuthorization;
  std::function<bool(const std::string& url, const std::optional<std::string>& callbackURL)>
      automaticallyRequestAuthenticationFromURL;
  std::function<std::optional<std::string>()> oauthVerifierForCompletedUserAuthorization;
  std::function<void(const DBError& error)> authenticationDidFailWithError;
};

class MPOAuthAPI {
 public:
  static constexpr int kSignatureSchemePlainText = 0;
  static constexpr int kSignatureSchemeHMACSHA1 = 1;
  static constexpr int kSignatureSchemeRSASHA1 = 2;
  static constexpr int kAuthenticationStateUnauthenticated = 0;
  static constexpr int kAuthenticationStateAuthenticated = 2;

  // initWithCredentials:authenticationURL:andBaseURL:autoStart:.
  // configuration is the contents of the "oauthAutoConfig" file: domains
  // to preferred methods and their three URLs (the system ships none).
  // openURL opens the user's authorisation page in a browser. The context,
  // the defaults and the delegate must outlive the API.
  MPOAuthAPI(const MPOAuthCredentialConcreteStore::Credentials& credentials,
             const URL& authenticationURL,
             const URL& baseURL,
             bool autoStart,
             const DBNetworkContext& context,
             std::optional<JsonObject> configuration,
             platform::Preferences* defaults,
             std::function<void(const std::string&)> openURL,
             MPOAuthAuthenticationMethodOAuthDelegate* delegate = nullptr);
  MPOAuthAPI(const MPOAuthAPI&) = delete;
  MPOAuthAPI& operator=(const MPOAuthAPI&) = delete;
  ~MPOAuthAPI();

  // Throws OAuthException without a consumer key.
  void authenticate();
  bool isAuthenticated() const { return authenticationState_ == kAuthenticationStateAuthenticated; }

  // Signed asynchronous calls: the method resolved against the URL (the
  // URL itself when there is none; a URL with neither path nor query then
  // throws "MPOAuthNilMethodRequestException").
  void performMethod(const std::optional<std::string>& method,
                     const URL& url,
                     const std::vector<MPURLRequestParameter>& parameters,
                     MPOAuthTarget target,
                     const std::string& httpMethod = "GET");
  void performMethod(const std::optional<std::string>& method, MPOAuthTarget target);
  void performPOSTMethod(const std::optional<std::string>& method,
                         const URL& url,
                         const std::vector<MPURLRequestParameter>& parameters,
                         MPOAuthTarget target);
  // A prepared request; throws for a request without a URL.
  void performURLRequest(const URLRequest& request, MPOAuthTarget target);
  // Synchronous GETs; the received bytes.
  std::string dataForMethod(const std::string& method);
  std::string dataForMethod(const std::string& method,
                            const std::vector<MPURLRequestParameter>& parameters);
  std::string dataForURL(const URL& url,
                         const std::optional<std::string>& method,
                         const std::vector<MPURLRequestParameter>& parameters);

  std::optional<std::string> credentialNamed(const std::string& name) const;
  void setCredential(const std::string& value, const std::string& name);
  void removeCredentialNamed(const std::string& name);
  void discardCredentials();

  MPOAuthCredentialConcreteStore& credentials() const { return *credentials_; }
  const URL& baseURL() const { return baseURL_; }
  const URL& authenticationURL() const { return authenticationURL_; }
  MPOAuthAuthenticationMethod* authenticationMethod() const { return authenticationMethod_.get(); }
  int signatureScheme() const { return signatureScheme_; }
  // 0 "PLAINTEXT", 2 "RSA-SHA1", anything else "HMAC-SHA1".
  void setSignatureScheme(int scheme);
  int authenticationState() const { return authenticationState_; }
  void setAuthenticationState(int state) { authenticationState_ = state; }
  size_t activeLoaderCount() const { return activeLoaders_.size(); }
  const DBNetworkContext& context() const { return context_; }
  platform::Preferences& defaults() const { return *defaults_; }
  const std::function<void(const std::string&)>& openURL() const { return openURL_; }

  // The URL a method names relative to url (an absolute method as it is,
  // "/x" on url's host, "x" beside url's last path element).
  static URL resolve(const std::string& method, const URL& url);

 private:
  std::string perform(const URL& url,
                      const std::vector<MPURLRequestParameter>& parameters,
                      MPOAuthTarget target,
                      const std::string& httpMethod,
                      bool synchronously);

  DBNetworkContext context_;
  platform::Preferences* defaults_;
  std::function<void(const std::string&)> openURL_;
  RefPtr<MPOAuthCredentialConcreteStore> credentials_;
  URL baseURL_;
  URL authenticationURL_;
  std::unique_ptr<MPOAuthAuthenticationMethod> authenticationMethod_;
  int signatureScheme_ = kSignatureSchemeHMACSHA1;
  int authenticationState_ = kAuthenticationStateUnauthenticated;
  std::vector<RefPtr<MPOAuthAPIRequestLoader>> activeLoaders_;
};

// How an API object authenticates. The base class picks the concrete
// method for a URL from the configuration.
class MPOAuthAuthenticationMethod {
 public:
  // initWithAPI:forURL:: the method the configuration names for the URL's
  // domain (the OAuth method when none matches).
  static std::unique_ptr<MPOAuthAuthenticationMethod> create(
      MPOAuthAPI* api,
      const URL& url,
      const std::optional<JsonObject>& configuration,
      MPOAuthAuthenticationMethodOAuthDelegate* delegate);
  virtual ~MPOAuthAuthenticationMethod();

  // Throws "Not Implemented" on the base class.
  virtual void authenticate();
  // Starts a repeating refresh when none runs and seconds is positive.
  void setTokenRefreshInterval(double seconds);
  bool refreshTimerRunning() const { return refreshTimer_.valid(); }
  void refreshAccessToken();
  const std::optional<URL>& oauthGetAccessTokenURL() const { return oauthGetAccessTokenURL_; }

 protected:
  explicit MPOAuthAuthenticationMethod(MPOAuthAPI* api) : oauthAPI_(api) {}

  MPOAuthAPI* oauthAPI_;  // Not owned: the API owns this method.
  std::optional<URL> oauthGetAccessTokenURL_;
  platform::ScopedTimer refreshTimer_;
};

// The three-legged OAuth 1.0 and 1.0a flow.
class MPOAuthAuthenticationMethodOAuth : public MPOAuthAuthenticationMethod {
 public:
  // Throws OAuthException when the configuration holds fewer than three
  // entries ("Incorrect number of oauth authorization methods").
  MPOAuthAuthenticationMethodOAuth(MPOAuthAPI* api,
                                   const JsonObject& configuration,
                                   MPOAuthAuthenticationMethodOAuthDelegate* delegate);
  ~MPOAuthAuthenticationMethodOAuth() override;

  void authenticate() override;
  bool oauth10aModeActive() const { return oauth10aModeActive_; }
  const std::optional<URL>& oauthRequestTokenURL() const { return oauthRequestTokenURL_; }
  const std::optional<URL>& oauthAuthorizeTokenURL() const { return oauthAuthorizeTokenURL_; }

 private:
  void request_token_received(const ParameterDictionary& pairs);
  void request_token_rejected(const ParameterDictionary& pairs);
  void access_token_received(const ParameterDictionary& pairs);
  void request_token_answer(MPOAuthAPIRequestLoader* loader);
  MPOAuthTarget self_target();

  MPOAuthAuthenticationMethodOAuthDelegate* delegate_;
  std::optional<URL> oauthRequestTokenURL_;
  std::optional<URL> oauthAuthorizeTokenURL_;
  bool oauth10aModeActive_ = false;
  std::vector<MPOAuthNotificationCenter::Token> observers_;
};

}  // namespace cloud

#endif  // CLOUD_MP_OAUTH_API_H_
