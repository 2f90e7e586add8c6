/*
 * Holds one API's OAuth credentials in an in-memory map keyed by the `kMPOAuthCredential...`
 * names, and mirrors named credentials to the platform secret store under an item name built from
 * the authentication and base hosts. The accessors read the map only, while `setCredential`,
 * `removeCredentialNamed` and the removal path of the setters also write to or delete from the
 * secret store and may throw `OAuthException`. From the stored values it builds the signing key
 * and the standard `oauth_*` request parameters, taking the time and nonce from replaceable
 * function members.
 */
#include "cloud/mp_oauth_credential_concrete_store.h"

#include <chrono>

#include "cloud/keychain_access.h"
#include "cloud/mp_url_escaping.h"
#include "cloud/oauth_exception.h"
#include "platform/random.h"
#include "platform/secret_store.h"

namespace cloud {

const char* const kMPOAuthCredentialConsumerKey = "kMPOAuthCredentialConsumerKey";
const char* const kMPOAuthCredentialConsumerSecret = "kMPOAuthCredentialConsumerSecret";
const char* const kMPOAuthCredentialUsername = "kMPOAuthCredentialUsername";
const char* const kMPOAuthCredentialPassword = "kMPOAuthCredentialPassword";
const char* const kMPOAuthCredentialRequestToken = "kMPOAuthCredentialRequestToken";
const char* const kMPOAuthCredentialRequestTokenSecret = "kMPOAuthCredentialRequestTokenSecret";
const char* const kMPOAuthCredentialAccessToken = "kMPOAuthCredentialAccessToken";
const char* const kMPOAuthCredentialAccessTokenSecret = "kMPOAuthCredentialAccessTokenSecret";
const char* const kMPOAuthCredentialSessionHandle = "kMPOAuthCredentialSessionHandle";
const char* const kMPOAuthSignatureMethod = "kMPOAuthSignatureMethod";

namespace {

// Whole seconds since the Unix epoch, the default source for `oauth_timestamp`.
int64_t system_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// Clock and nonce sources default to system time and random UUID strings; keeping them as members
// lets another source be substituted.
MPOAuthCredentialConcreteStore::MPOAuthCredentialConcreteStore(const Credentials& credentials,
                                                               std::optional<URL> baseURL,
                                                               std::optional<URL> authenticationURL)
    : store_(credentials),
      baseURL_(std::move(baseURL)),
      authenticationURL_(std::move(authenticationURL)),
      clock_(system_seconds),
      nonce_(platform::random_uuid_string) {}

RefPtr<MPOAuthCredentialConcreteStore> MPOAuthCredentialConcreteStore::create(
    const Credentials& credentials,
    std::optional<URL> baseURL,
    std::optional<URL> authenticationURL) {
  return adopt_ref(new MPOAuthCredentialConcreteStore(credentials, std::move(baseURL),
                                                      std::move(authenticationURL)));
}

// Both URLs are the same, so keychain item names repeat one host twice.
RefPtr<MPOAuthCredentialConcreteStore> MPOAuthCredentialConcreteStore::createForBaseURL(
    const Credentials& credentials,
    const URL& baseURL) {
  return create(credentials, baseURL, baseURL);
}

std::optional<std::string> MPOAuthCredentialConcreteStore::value(const char* key) const {
  auto it = store_.find(key);
  if (it == store_.end())
    return std::nullopt;
  return it->second;
}

std::optional<std::string> MPOAuthCredentialConcreteStore::consumerKey() const {
  return value(kMPOAuthCredentialConsumerKey);
}
std::optional<std::string> MPOAuthCredentialConcreteStore::consumerSecret() const {
  return value(kMPOAuthCredentialConsumerSecret);
}
std::optional<std::string> MPOAuthCredentialConcreteStore::username() const {
  return value(kMPOAuthCredentialUsername);
}
std::optional<std::string> MPOAuthCredentialConcreteStore::password() const {
  return value(kMPOAuthCredentialPassword);
}
std::optional<std::string> MPOAuthCredentialConcreteStore::requestToken() const {
  return value(kMPOAuthCredentialRequestToken);
}
std::optional<std::string> MPOAuthCredentialConcreteStore::requestTokenSecret() const {
  return value(kMPOAuthCredentialRequestTokenSecret);
}
std::optional<std::string> MPOAuthCredentialConcreteStore::accessToken() const {
  return value(kMPOAuthCredentialAccessToken);
}
std::optional<std::string> MPOAuthCredentialConcreteStore::accessTokenSecret() const {
  return value(kMPOAuthCredentialAccessTokenSecret);
}
std::optional<std::string> MPOAuthCredentialConcreteStore::sessionHandle() const {
  return value(kMPOAuthCredentialSessionHandle);
}
std::optional<std::string> MPOAuthCredentialConcreteStore::signatureMethod() const {
  return value(kMPOAuthSignatureMethod);
}

// Setting a value only updates the map; clearing one also deletes it from the secret store, which
// can throw when that store is unavailable.
void MPOAuthCredentialConcreteStore::set_or_remove(const char* key,
                                                   std::optional<std::string> new_value) {
  if (new_value) {
    store_[key] = std::move(*new_value);
    return;
  }
  store_.erase(key);
  removeValueFromKeychainUsingName(key);
}

void MPOAuthCredentialConcreteStore::setRequestToken(std::optional<std::string> token) {
  set_or_remove(kMPOAuthCredentialRequestToken, std::move(token));
}
void MPOAuthCredentialConcreteStore::setRequestTokenSecret(std::optional<std::string> secret) {
  set_or_remove(kMPOAuthCredentialRequestTokenSecret, std::move(secret));
}
void MPOAuthCredentialConcreteStore::setAccessToken(std::optional<std::string> token) {
  set_or_remove(kMPOAuthCredentialAccessToken, std::move(token));
}
void MPOAuthCredentialConcreteStore::setAccessTokenSecret(std::optional<std::string> secret) {
  set_or_remove(kMPOAuthCredentialAccessTokenSecret, std::move(secret));
}
void MPOAuthCredentialConcreteStore::setSessionHandle(std::optional<std::string> handle) {
  set_or_remove(kMPOAuthCredentialSessionHandle, std::move(handle));
}
// Written to memory only, never to the secret store.
void MPOAuthCredentialConcreteStore::setSignatureMethod(std::string method) {
  store_[kMPOAuthSignatureMethod] = std::move(method);
}

std::optional<std::string> MPOAuthCredentialConcreteStore::credentialNamed(
    const std::string& name) const {
  return value(name.c_str());
}

// Unlike the typed setters, this always writes through to the secret store as well, so it can
// throw.
void MPOAuthCredentialConcreteStore::setCredential(const std::string& new_value,
                                                   const std::string& name) {
  store_[name] = new_value;
  addToKeychainUsingName(name, new_value);
}

void MPOAuthCredentialConcreteStore::removeCredentialNamed(const std::string& name) {
  store_.erase(name);
  removeValueFromKeychainUsingName(name);
}

void MPOAuthCredentialConcreteStore::discardOAuthCredentials() {
  setRequestToken(std::nullopt);
  setRequestTokenSecret(std::nullopt);
  setAccessToken(std::nullopt);
  setAccessTokenSecret(std::nullopt);
  setSessionHandle(std::nullopt);
}

// Access-token secret wins whenever an access token exists, even when that secret is missing,
// which yields "" rather than falling back to the request-token secret.
std::string MPOAuthCredentialConcreteStore::tokenSecret() const {
  if (accessToken())
    return accessTokenSecret().value_or("");
  if (requestToken())
    return requestTokenSecret().value_or("");
  return std::string();
}

// Each half is percent-escaped and joined with "&"; with consumer secret "s" and no token, the key
// is "s&".
std::string MPOAuthCredentialConcreteStore::signingKey() const {
  return stringByAddingURIPercentEscapes(consumerSecret().value_or("")) + "&" +
         stringByAddingURIPercentEscapes(tokenSecret());
}

std::string MPOAuthCredentialConcreteStore::timestamp() const {
  // Kept 64-bit: a 32-bit count of seconds wraps in 2038.
  return std::to_string(clock_());
}

// The access token is preferred over the request token, and `oauth_token` is left out when neither
// exists, giving five parameters instead of six. Every call draws a fresh timestamp and nonce.
std::vector<MPURLRequestParameter> MPOAuthCredentialConcreteStore::oauthParameters() const {
  std::vector<MPURLRequestParameter> parameters;
  parameters.reserve(6);
  parameters.emplace_back("oauth_consumer_key", consumerKey());
  std::optional<std::string> token = accessToken();
  if (!token)
    token = requestToken();
  if (token)
    parameters.emplace_back("oauth_token", std::move(token));
  parameters.emplace_back("oauth_signature_method", signatureMethod());
  parameters.emplace_back("oauth_timestamp", timestamp());
  parameters.emplace_back("oauth_nonce", nonce_());
  parameters.emplace_back("oauth_version", "1.0");
  return parameters;
}

// Returns "" when either URL is missing, and callers treat that as "no secret-store item". With
// authentication host A, base host B and name N, the item is "oauth A B N".
std::string MPOAuthCredentialConcreteStore::keychainItemName(const std::string& name) const {
  if (!baseURL_ || !authenticationURL_)
    return std::string();
  // Security domain, server, account: the three attributes that address an
  // internet-password item.
  return "oauth " + authenticationURL_->host() + " " + baseURL_->host() + " " + name;
}

void MPOAuthCredentialConcreteStore::addToKeychainUsingName(const std::string& name,
                                                            const std::string& new_value) {
  // The item name is computed before the secret store is checked; an empty name returns early
  // without touching the store.
  const std::string item = keychainItemName(name);
  platform::SecretStore* secrets = cloud_internal::secret_store();
  if (item.empty())
    return;
  // The item is named by its address only; its value never enters a text.
  const std::string shown = "{account = " + name + "; server = " + baseURL_->host() +
                            "; securityDomain = " + authenticationURL_->host() + "}";
  if (!secrets) {
    throw OAuthException("Keychain Not Available", "Keychain Access Not Currently Available");
  }
  std::string existing;
  // An existing item is overwritten in place; only when lookup fails is a new item added.
  if (secrets->find(item, &existing) == platform::kSecretSuccess) {
    secrets->update(item, new_value);  // its status is ignored, as before
    return;
  }
  const int status = secrets->add(item, new_value);
  // Only duplicate and unavailable statuses throw here; any other failure from `add` passes
  // silently.
  if (status == platform::kSecretDuplicateItem) {
    throw OAuthException("Keychain duplicate item exception", "Item already exists for " + shown);
  }
  if (status == platform::kSecretNotAvailable) {
    throw OAuthException("Keychain Not Available", "Keychain Access Not Currently Available");
  }
}

// Every failure, including missing URLs, no secret store or no matching item, comes back as an
// empty result rather than an exception.
std::optional<std::string> MPOAuthCredentialConcreteStore::findValueFromKeychainUsingName(
    const std::string& name) {
  const std::string item = keychainItemName(name);
  platform::SecretStore* secrets = cloud_internal::secret_store();
  if (item.empty() || !secrets)
    return std::nullopt;
  std::string data;
  if (secrets->find(item, &data) != platform::kSecretSuccess)
    return std::nullopt;
  return data;
}

void MPOAuthCredentialConcreteStore::removeValueFromKeychainUsingName(const std::string& name) {
  const std::string item = keychainItemName(name);
  if (item.empty())
    return;
  platform::SecretStore* secrets = cloud_internal::secret_store();
  // A missing secret store is reported as not available, so it throws below like a store that
  // refuses access.
  const int status = secrets ? secrets->remove(item) : platform::kSecretNotAvailable;
  switch (status) {
    case platform::kSecretParameterError:
      throw OAuthException("Keychain parameter error",
                           "One or more parameters passed to the function were not valid from "
                           "{account = " +
                               name + "}");
    case platform::kSecretMemoryError:
      throw OAuthException("Keychain memory error", "Failed to allocate memory");
    case platform::kSecretNotAvailable:
      throw OAuthException("Keychain Not Available", "Keychain Access Not Currently Available");
    default:
      break;  // a missing item included
  }
}

}  // namespace cloud
