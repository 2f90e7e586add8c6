/*
 * Drives the OAuth 1.0 token handshake for one API object: `create` picks a method configuration
 * by matching the URL's domain, and the OAuth subclass reads its three endpoint URLs from that
 * configuration. `authenticate` looks at which tokens the shared credential store already holds
 * and either asks for a request token, exchanges a request token for an access token, or refreshes
 * an expired access token. Server answers arrive as notifications whose handlers write tokens back
 * into the store through the API, so the next `authenticate` call takes the next branch. When an
 * access token carries a lifetime, its expiry is saved in preferences and a timer calls
 * `refreshAccessToken`.
 */
#include <chrono>
#include <cstdlib>

#include "cloud/mp_oauth_api.h"
#include "cloud/mp_url_escaping.h"
#include "cloud/oauth_exception.h"
#include "platform/preferences.h"

namespace cloud {

namespace {

const char* const kPreferredMethods = "MPOAuthAuthenticationPreferredMethods";
const char* const kOAuthMethodClass = "MPOAuthAuthenticationMethodOAuth";
const char* const kExpiryDefault = "MPOAuthAutomaticTokenRefreshLastExpiryDate";
// Seconds from 1970 to the platform's reference date, 1 January 2001.
constexpr double kReferenceDateOffset = 978307200.0;

// Subtracting the offset moves the Unix count to the platform's reference-date scale, so values
// match what is kept under the expiry preference; for example, 978307260 Unix seconds gives 60.
double seconds_since_reference_date() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count() - kReferenceDateOffset;
}

// Returns nothing when the key is absent or not a string; otherwise whatever `URL::URLWithString`
// yields, which may itself be empty.
std::optional<URL> url_entry(const JsonObject& configuration, const char* key) {
  const JsonValue* value = configuration.find(key);
  if (value == nullptr || !value->is_string())
    return std::nullopt;
  return URL::URLWithString(value->as_string());
}

// Copies the value for `name` out of a parsed OAuth response, or returns nothing when the server
// omitted that parameter.
std::optional<std::string> pair(const ParameterDictionary& pairs, const char* name) {
  auto it = pairs.find(name);
  return it == pairs.end() ? std::nullopt : std::optional<std::string>(it->second);
}

}  // namespace

// ---------------------------------------------------------------------------
// The base method

std::unique_ptr<MPOAuthAuthenticationMethod> MPOAuthAuthenticationMethod::create(
    MPOAuthAPI* api,
    const URL& url,
    const std::optional<JsonObject>& configuration,
    MPOAuthAuthenticationMethodOAuthDelegate* delegate) {
  // Stays empty unless a matching domain supplies a configuration, and the OAuth constructor
  // throws on fewer than three entries, so a URL with no matching domain ends in an exception.
  JsonObject chosen;
  if (configuration) {
    // Only the first object entry whose domain matches is used: the `break` below ends the scan
    // even when its preferred list does not name the OAuth method, leaving `chosen` empty.
    for (const auto& [domain, entry] : configuration->entries()) {
      if (!entry.is_object() || !domainMatches(url, domain))
        continue;
      const JsonArray* preferred = entry.get_array(kPreferredMethods);
      if (preferred != nullptr && !preferred->empty()) {
        // The OAuth method is the one concrete method there is.
        if ((*preferred)[0].is_string() && (*preferred)[0].as_string() == kOAuthMethodClass) {
          if (const JsonObject* method = entry.get_object(kOAuthMethodClass))
            chosen = *method;
        }
      } else {
        // With no preferred-method list, the whole domain entry is taken as the OAuth
        // configuration.
        chosen = entry.as_object();
      }
      break;
    }
  }
  return std::make_unique<MPOAuthAuthenticationMethodOAuth>(api, chosen, delegate);
}

MPOAuthAuthenticationMethod::~MPOAuthAuthenticationMethod() = default;

void MPOAuthAuthenticationMethod::authenticate() {
  throw OAuthException("Not Implemented",
                       "All subclasses of MPOAuthAuthenticationMethod are required to implement "
                       "-authenticate");
}

// Only the first positive interval starts a timer; while one is valid, later calls are ignored, so
// a new lifetime cannot shorten or lengthen it.
void MPOAuthAuthenticationMethod::setTokenRefreshInterval(double seconds) {
  if (refreshTimer_.valid() || seconds <= 0)
    return;
  refreshTimer_ = platform::ScopedTimer(*oauthAPI_->context().loop, seconds, true,
                                        [this] { refreshAccessToken(); });
}

// Without an access-token URL nothing is sent; otherwise the stored session handle, when present,
// goes along so the server can renew the session. The empty target installs no failure callback.
void MPOAuthAuthenticationMethod::refreshAccessToken() {
  if (!oauthGetAccessTokenURL_)
    return;
  std::vector<MPURLRequestParameter> parameters;
  if (std::optional<std::string> handle = oauthAPI_->credentials().sessionHandle()) {
    parameters.emplace_back("oauth_session_handle", *handle);
  }
  oauthAPI_->performMethod(std::nullopt, *oauthGetAccessTokenURL_, parameters, MPOAuthTarget());
}

// ---------------------------------------------------------------------------
// OAuth

MPOAuthAuthenticationMethodOAuth::MPOAuthAuthenticationMethodOAuth(
    MPOAuthAPI* api,
    const JsonObject& configuration,
    MPOAuthAuthenticationMethodOAuthDelegate* delegate)
    : MPOAuthAuthenticationMethod(api), delegate_(delegate) {
  // The three endpoint URLs are each read separately below and may still be empty even when this
  // size check passes.
  if (configuration.size() < 3) {
    throw OAuthException("NSInternalInconsistencyException",
                         "Incorrect number of oauth authorization methods");
  }
  oauthRequestTokenURL_ = url_entry(configuration, "MPOAuthRequestTokenURL");
  oauthAuthorizeTokenURL_ = url_entry(configuration, "MPOAuthUserAuthorizationURL");
  oauthGetAccessTokenURL_ = url_entry(configuration, "MPOAuthAccessTokenURL");
  MPOAuthNotificationCenter& center = MPOAuthNotificationCenter::defaultCenter();
  // Each lambda captures `this`, so the tokens are kept in `observers_` and removed in the
  // destructor before the object goes away.
  observers_.push_back(center.addObserver(
      MPOAuthNotificationRequestTokenReceived,
      [this](const ParameterDictionary& pairs) { request_token_received(pairs); }));
  observers_.push_back(center.addObserver(
      MPOAuthNotificationRequestTokenRejected,
      [this](const ParameterDictionary& pairs) { request_token_rejected(pairs); }));
  observers_.push_back(center.addObserver(
      MPOAuthNotificationAccessTokenReceived,
      [this](const ParameterDictionary& pairs) { access_token_received(pairs); }));
}

MPOAuthAuthenticationMethodOAuth::~MPOAuthAuthenticationMethodOAuth() {
  for (MPOAuthNotificationCenter::Token token : observers_) {
    MPOAuthNotificationCenter::defaultCenter().removeObserver(token);
  }
}

// Builds a callback target that forwards a failed request to the delegate's error hook, if the
// delegate supplies one.
MPOAuthTarget MPOAuthAuthenticationMethodOAuth::self_target() {
  MPOAuthTarget target;
  target.didFailWithError = [this](MPOAuthAPIRequestLoader*, const DBError& error) {
    if (delegate_ && delegate_->authenticationDidFailWithError) {
      delegate_->authenticationDidFailWithError(error);
    }
  };
  return target;
}

void MPOAuthAuthenticationMethodOAuth::authenticate() {
  MPOAuthCredentialConcreteStore& store = oauthAPI_->credentials();
  // Neither token stored: the flow starts by asking for a request token, sending the delegate's
  // callback URL or "oob" when there is none.
  if (!store.requestToken() && !store.accessToken()) {
    if (!oauthRequestTokenURL_)
      return;
    std::optional<std::string> callback;
    if (delegate_ && delegate_->callbackURLForCompletedUserAuthorization) {
      callback = delegate_->callbackURLForCompletedUserAuthorization();
    }
    MPOAuthTarget target = self_target();
    // The answer is handled in `request_token_answer`, which builds the authorization page from
    // the returned token.
    target.loaderAction = [this](MPOAuthAPIRequestLoader* loader, const std::string&) {
      request_token_answer(loader);
    };
    oauthAPI_->performMethod(std::nullopt, *oauthRequestTokenURL_,
                             {MPURLRequestParameter("oauth_callback", callback.value_or("oob"))},
                             std::move(target));
  } else if (store.accessToken()) {
    // Expiry is saved as text in reference-date seconds; for example, a stored "5000" checked at
    // 5100 is in the past, so a refresh is sent.
    std::optional<std::string> expiry = oauthAPI_->defaults().json_for_key(kExpiryDefault);
    if (expiry && std::strtod(expiry->c_str(), nullptr) < seconds_since_reference_date()) {
      refreshAccessToken();
    }
  } else {
    // Only a request token is held: it is exchanged for an access token, with the delegate's
    // verifier added when it returns one.
    if (!oauthGetAccessTokenURL_)
      return;
    std::vector<MPURLRequestParameter> parameters;
    if (delegate_ && delegate_->oauthVerifierForCompletedUserAuthorization) {
      if (std::optional<std::string> verifier =
              delegate_->oauthVerifierForCompletedUserAuthorization()) {
        parameters.emplace_back("oauth_verifier", *verifier);
      }
    }
    oauthAPI_->performMethod(std::nullopt, *oauthGetAccessTokenURL_, parameters, self_target());
  }
}

void MPOAuthAuthenticationMethodOAuth::request_token_answer(MPOAuthAPIRequestLoader* loader) {
  const ParameterDictionary& pairs = loader->oauthResponse().oauthParameters;
  auto token = pairs.find("oauth_token");
  if (token == pairs.end())
    return;
  std::optional<URL> page;
  // A page URL sent by the server in the response takes priority over the configured authorization
  // URL; if neither exists, the user is never sent anywhere.
  if (std::optional<std::string> given = pair(pairs, "xoauth_request_auth_url")) {
    page = URL::URLWithString(*given);
  }
  if (!page)
    page = oauthAuthorizeTokenURL_;
  if (!page)
    return;
  std::optional<std::string> callback;
  if (delegate_ && delegate_->callbackURLForCompletedUserAuthorization) {
    callback = delegate_->callbackURLForCompletedUserAuthorization();
  }
  ParameterDictionary added{{"oauth_token", token->second}};
  // `oauth_callback` goes on the page URL only while 1.0a mode is off, since in that mode the
  // callback was already sent with the request-token request.
  if (!oauth10aModeActive_ && callback)
    added["oauth_callback"] = *callback;
  const URL authorization = urlByAddingParameterDictionary(*page, added);
  // A delegate that implements this hook and returns false takes over opening the page itself;
  // otherwise the API's open-URL handler, if set, opens it.
  if (delegate_ && delegate_->automaticallyRequestAuthenticationFromURL &&
      !delegate_->automaticallyRequestAuthenticationFromURL(authorization.absoluteString(),
                                                            callback)) {
    return;
  }
  if (oauthAPI_->openURL())
    oauthAPI_->openURL()(authorization.absoluteString());
}

void MPOAuthAuthenticationMethodOAuth::request_token_received(const ParameterDictionary& pairs) {
  // The server confirming the callback switches the object to 1.0a behaviour, which changes how
  // `request_token_answer` builds the page URL.
  if (pairs.count("oauth_callback_confirmed") != 0)
    oauth10aModeActive_ = true;
  if (std::optional<std::string> token = pair(pairs, "oauth_token")) {
    oauthAPI_->setCredential(*token, kMPOAuthCredentialRequestToken);
  }
  if (std::optional<std::string> secret = pair(pairs, "oauth_token_secret")) {
    oauthAPI_->setCredential(*secret, kMPOAuthCredentialRequestTokenSecret);
  }
}

void MPOAuthAuthenticationMethodOAuth::request_token_rejected(const ParameterDictionary&) {
  oauthAPI_->removeCredentialNamed(kMPOAuthCredentialRequestToken);
  oauthAPI_->removeCredentialNamed(kMPOAuthCredentialRequestTokenSecret);
}

// Dropping the request token first means a later `authenticate` sees only the access token and
// takes the refresh-check branch.
void MPOAuthAuthenticationMethodOAuth::access_token_received(const ParameterDictionary& pairs) {
  oauthAPI_->removeCredentialNamed(kMPOAuthCredentialRequestToken);
  oauthAPI_->removeCredentialNamed(kMPOAuthCredentialRequestTokenSecret);
  if (std::optional<std::string> token = pair(pairs, "oauth_token")) {
    oauthAPI_->setCredential(*token, kMPOAuthCredentialAccessToken);
  }
  if (std::optional<std::string> secret = pair(pairs, "oauth_token_secret")) {
    oauthAPI_->setCredential(*secret, kMPOAuthCredentialAccessTokenSecret);
  }
  if (std::optional<std::string> handle = pair(pairs, "oauth_session_handle")) {
    oauthAPI_->setCredential(*handle, kMPOAuthCredentialSessionHandle);
  }
  oauthAPI_->setAuthenticationState(MPOAuthAPI::kAuthenticationStateAuthenticated);
  std::optional<std::string> expires = pair(pairs, "oauth_expires_in");
  // With no lifetime given, any old expiry is cleared so `authenticate` will not refresh based on
  // a stale date.
  if (!expires) {
    oauthAPI_->defaults().remove_key(kExpiryDefault);
    return;
  }
  // For example, "3600" saves now plus 3600 as the expiry and starts a 3600-second refresh timer;
  // text that does not parse gives 0, which saves the current time but starts no timer.
  const long seconds = std::strtol(expires->c_str(), nullptr, 10);
  if (!oauthAPI_->defaults().set_json_for_key(
          kExpiryDefault, std::to_string(seconds_since_reference_date() + seconds))) {
    return;
  }
  if (seconds > 0)
    setTokenRefreshInterval(static_cast<double>(seconds));
}

}  // namespace cloud
