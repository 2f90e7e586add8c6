#ifndef CLOUD_MP_OAUTH_CREDENTIAL_CONCRETE_STORE_H_
#define CLOUD_MP_OAUTH_CREDENTIAL_CONCRETE_STORE_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/ref_ptr.h"
#include "base/refcountable.h"
#include "cloud/mp_url_request_parameter.h"
#include "cloud/url.h"

namespace cloud {

// Credential keys; each holds its own name, and those names are the keys of
// the store and of the session's stored accounts.
extern const char* const kMPOAuthCredentialConsumerKey;
extern const char* const kMPOAuthCredentialConsumerSecret;
extern const char* const kMPOAuthCredentialUsername;
extern const char* const kMPOAuthCredentialPassword;
extern const char* const kMPOAuthCredentialRequestToken;
extern const char* const kMPOAuthCredentialRequestTokenSecret;
extern const char* const kMPOAuthCredentialAccessToken;
extern const char* const kMPOAuthCredentialAccessTokenSecret;
extern const char* const kMPOAuthCredentialSessionHandle;
extern const char* const kMPOAuthSignatureMethod;

// Everything one OAuth 1.0 client identity signs with: the consumer key and
// secret, one user's request and access tokens with their secrets, a session
// handle and the signature method. From these it makes the protocol
// parameters of a request and its signing key.
//
// A store made with a base URL and an authentication URL also keeps named
// credentials in the secret store, as items addressed by the two hosts and
// the name; a store without them (every store of the cloud session) never
// touches the secret store.
//
// Reference counted (not atomically): the session holds its stores, and a
// request borrows one while it is built. One thread at a time.
class MPOAuthCredentialConcreteStore : public Refcountable {
 public:
  using Credentials = std::map<std::string, std::string>;
  // Seconds since 1970, and a new nonce per call.
  using Clock = std::function<int64_t()>;
  using NonceSource = std::function<std::string()>;

  // initWithCredentials:forBaseURL:withAuthenticationURL:; the shorter forms
  // leave the URLs out, or use the base URL for both.
  static RefPtr<MPOAuthCredentialConcreteStore> create(
      const Credentials& credentials,
      std::optional<URL> baseURL = std::nullopt,
      std::optional<URL> authenticationURL = std::nullopt);
  static RefPtr<MPOAuthCredentialConcreteStore> createForBaseURL(const Credentials& credentials,
                                                                 const URL& baseURL);

  const Credentials& store() const { return store_; }
  const std::optional<URL>& baseURL() const { return baseURL_; }
  const std::optional<URL>& authenticationURL() const { return authenticationURL_; }

  std::optional<std::string> consumerKey() const;
  std::optional<std::string> consumerSecret() const;
  std::optional<std::string> username() const;
  std::optional<std::string> password() const;
  std::optional<std::string> requestToken() const;
  std::optional<std::string> requestTokenSecret() const;
  std::optional<std::string> accessToken() const;
  std::optional<std::string> accessTokenSecret() const;
  std::optional<std::string> sessionHandle() const;
  std::optional<std::string> signatureMethod() const;

  // A value is stored and nothing else happens; std::nullopt removes the
  // entry and the secret-store item of that name.
  void setRequestToken(std::optional<std::string> token);
  void setRequestTokenSecret(std::optional<std::string> secret);
  void setAccessToken(std::optional<std::string> token);
  void setAccessTokenSecret(std::optional<std::string> secret);
  void setSessionHandle(std::optional<std::string> handle);
  void setSignatureMethod(std::string method);

  std::optional<std::string> credentialNamed(const std::string& name) const;
  // Stores the value and writes it to the secret store.
  void setCredential(const std::string& value, const std::string& name);
  void removeCredentialNamed(const std::string& name);
  // Clears both tokens, their secrets and the session handle; the consumer
  // credentials and the signature method stay.
  void discardOAuthCredentials();

  // The access token secret when an access token is held, else the request
  // token secret when a request token is held, else "".
  std::string tokenSecret() const;
  // "<escaped consumer secret>&<escaped token secret>". A secret: never log.
  std::string signingKey() const;
  // The clock's seconds in decimal.
  std::string timestamp() const;
  // oauth_consumer_key, oauth_token (only when a token is held),
  // oauth_signature_method, oauth_timestamp, oauth_nonce (new every call),
  // oauth_version "1.0"; unsorted.
  std::vector<MPURLRequestParameter> oauthParameters() const;

  // The system clock and random version-4 UUIDs unless replaced (tests).
  void setClock(Clock clock) { clock_ = std::move(clock); }
  void setNonceSource(NonceSource nonce) { nonce_ = std::move(nonce); }

  // Secret-store items of this store's hosts (the store DBKeychain uses). Statuses the phone's
  // keychain turned into exceptions become OAuthException with the same names.
  void addToKeychainUsingName(const std::string& name, const std::string& value);
  std::optional<std::string> findValueFromKeychainUsingName(const std::string& name);
  void removeValueFromKeychainUsingName(const std::string& name);
  // The item that holds a named credential of this store; "" without URLs.
  std::string keychainItemName(const std::string& name) const;

 protected:
  ~MPOAuthCredentialConcreteStore() override = default;

 private:
  MPOAuthCredentialConcreteStore(const Credentials& credentials,
                                 std::optional<URL> baseURL,
                                 std::optional<URL> authenticationURL);
  std::optional<std::string> value(const char* key) const;
  void set_or_remove(const char* key, std::optional<std::string> value);

  Credentials store_;
  std::optional<URL> baseURL_;
  std::optional<URL> authenticationURL_;
  Clock clock_;
  NonceSource nonce_;
};

}  // namespace cloud

#endif  // CLOUD_MP_OAUTH_CREDENTIAL_CONCRETE_STORE_H_
