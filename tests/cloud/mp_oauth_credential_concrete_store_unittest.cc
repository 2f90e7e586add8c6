/*
 * Tests the credential store that holds consumer and token credentials and turns them into OAuth
 * protocol parameters and signing keys. session_store builds a store without URLs, which keeps
 * named credentials in memory only. A store built with API and authentication URLs also writes
 * them to the secret store installed on DBKeychain; CountingStore stands in for it, counting
 * removals and forcing failure statuses. An injectable clock makes timestamps predictable.
 */
#include "cloud/mp_oauth_credential_concrete_store.h"

#include <gtest/gtest.h>

#include <regex>

#include "cloud/db_keychain.h"
#include "cloud/oauth_exception.h"
#include "platform/secret_store.h"

namespace cloud {
namespace {

// Keeps only the names, so parameter order can be compared without the random nonce and timestamp.
std::vector<std::string> names(const std::vector<MPURLRequestParameter>& parameters) {
  std::vector<std::string> result;
  for (const MPURLRequestParameter& p : parameters)
    result.push_back(p.name());
  return result;
}

// The "&" and the space in the consumer secret exercise escaping in the signing key.
RefPtr<MPOAuthCredentialConcreteStore> session_store() {
  return MPOAuthCredentialConcreteStore::create({{kMPOAuthCredentialConsumerKey, "key"},
                                                 {kMPOAuthCredentialConsumerSecret, "c&s ecret"},
                                                 {kMPOAuthSignatureMethod, "PLAINTEXT"}});
}

TEST(CredentialStoreTest, ProtocolParametersAndSigningKey) {
  RefPtr<MPOAuthCredentialConcreteStore> store = session_store();
  // No token yet: five parameters, and the key ends in "&".
  std::vector<MPURLRequestParameter> p = store->oauthParameters();
  // Without a token the order is consumer key, signature method, timestamp, nonce and version, and
  // the checks below index by that position.
  EXPECT_EQ(names(p),
            (std::vector<std::string>{"oauth_consumer_key", "oauth_signature_method",
                                      "oauth_timestamp", "oauth_nonce", "oauth_version"}));
  EXPECT_EQ(p[0].value(), "key");
  EXPECT_EQ(p[1].value(), "PLAINTEXT");
  EXPECT_EQ(p[4].value(), "1.0");
  // The key is the escaped consumer secret, "&", then the escaped token secret, which is empty
  // here: "c&s ecret" becomes "c%26s%20ecret&".
  EXPECT_EQ(store->signingKey(), "c%26s%20ecret&");
  EXPECT_EQ(store->tokenSecret(), "");

  // The default nonce is a random version-4 UUID in upper case.
  const std::string nonce = *p[3].value();
  // The pattern requires uppercase hex, the version digit 4 and a variant digit of 8, 9, A or B.
  EXPECT_TRUE(std::regex_match(
      nonce, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << nonce;
  // The timestamp is a decimal count of seconds, at least ten digits long.
  EXPECT_TRUE(std::regex_match(*p[2].value(), std::regex("[0-9]{10,}")));
  std::vector<MPURLRequestParameter> again = store->oauthParameters();
  // Each call draws a fresh nonce.
  EXPECT_NE(again[3].value(), p[3].value());

  // A request token, then an access token: the access token and its secret win.
  store->setRequestToken("rt");
  store->setRequestTokenSecret("r&s");
  // Once a token exists, oauth_token is inserted at index 1, right after the consumer key.
  EXPECT_EQ(store->oauthParameters()[1], MPURLRequestParameter("oauth_token", "rt"));
  EXPECT_EQ(store->signingKey(), "c%26s%20ecret&r%26s");
  store->setAccessToken("at");
  store->setAccessTokenSecret("a s");
  EXPECT_EQ(store->oauthParameters()[1], MPURLRequestParameter("oauth_token", "at"));
  // The access token wins over the request token for both oauth_token and the key: "r&s" gave
  // "r%26s", and "a s" now gives "a%20s".
  EXPECT_EQ(store->signingKey(), "c%26s%20ecret&a%20s");

  // Clearing the access token falls back to the request token's secret.
  store->setAccessToken(std::nullopt);
  EXPECT_FALSE(store->accessToken());
  EXPECT_EQ(store->tokenSecret(), "r&s");

  store->setSessionHandle("h");
  // Only request, access and session values are cleared; the consumer credentials and the
  // signature method survive.
  store->discardOAuthCredentials();
  EXPECT_FALSE(store->requestToken());
  EXPECT_FALSE(store->accessTokenSecret());
  EXPECT_FALSE(store->sessionHandle());
  EXPECT_EQ(store->consumerKey(), "key");
  EXPECT_EQ(store->consumerSecret(), "c&s ecret");
  EXPECT_EQ(store->signatureMethod(), "PLAINTEXT");
  EXPECT_EQ(store->tokenSecret(), "");
}

TEST(CredentialStoreTest, InjectedClockAndTimestampsPast2038) {
  RefPtr<MPOAuthCredentialConcreteStore> store = session_store();
  // 4102444800 exceeds 2147483647, the largest signed 32-bit value.
  int64_t now = 4102444800;  // 2100-01-01: beyond a 32-bit count of seconds
  // The lambda reads now by reference, so bumping now changes the next timestamp.
  store->setClock([&] { return now; });
  EXPECT_EQ(store->timestamp(), "4102444800");
  std::vector<MPURLRequestParameter> first = store->oauthParameters();
  now += 1;
  std::vector<MPURLRequestParameter> second = store->oauthParameters();
  EXPECT_EQ(first[2].value(), "4102444800");
  EXPECT_EQ(second[2].value(), "4102444801");
  // Between the two calls only the timestamp and the nonce at index 3 may differ.
  EXPECT_EQ(first[0], second[0]);
  EXPECT_EQ(first[1], second[1]);
  EXPECT_EQ(first[4], second[4]);
}

// A nonzero forced_status is returned in place of the memory store's result, and that store is
// never touched. remove counts every call, forced or not.
class CountingStore : public platform::MemorySecretStore {
 public:
  int remove(const std::string& item) override {
    ++removes;
    return forced_status ? forced_status : MemorySecretStore::remove(item);
  }
  int add(const std::string& item, std::string_view data) override {
    return forced_status ? forced_status : MemorySecretStore::add(item, data);
  }
  int removes = 0;
  int forced_status = 0;
};

TEST(CredentialStoreTest, NamedCredentialsUseTheSecretStoreOnlyWithUrls) {
  CountingStore secrets;
  DBKeychain::setSecretStore(&secrets);

  // The session's stores have no URLs: the secret store is never touched.
  RefPtr<MPOAuthCredentialConcreteStore> plain = session_store();
  // A store without URLs never calls remove or adds items, even when a token is cleared.
  plain->setAccessToken("t");
  plain->setAccessToken(std::nullopt);
  plain->setCredential("v", "named");
  EXPECT_EQ(secrets.removes, 0);
  EXPECT_EQ(secrets.item_count(), 0u);
  EXPECT_EQ(plain->credentialNamed("named"), "v");

  // With both URLs the store persists named credentials in the installed secret store.
  RefPtr<MPOAuthCredentialConcreteStore> api = MPOAuthCredentialConcreteStore::create(
      {{kMPOAuthCredentialConsumerKey, "k"}}, *URL::URLWithString("https://api.example/1"),
      *URL::URLWithString("https://auth.example/login"));
  api->setCredential("first", "named");
  api->setCredential("second", "named");  // updates the one item
  EXPECT_EQ(secrets.item_count(), 1u);
  EXPECT_EQ(api->findValueFromKeychainUsingName("named"), "second");
  api->setAccessToken("t");
  api->setAccessToken(std::nullopt);  // removes the item of that name too
  // The update of "named" did not go through remove, so the one removal counted is from clearing
  // the access token.
  EXPECT_EQ(secrets.removes, 1);
  api->removeCredentialNamed("named");
  EXPECT_EQ(secrets.item_count(), 0u);
  EXPECT_FALSE(api->findValueFromKeychainUsingName("named"));

  // Statuses the keychain turned into exceptions; their texts hold no value.
  secrets.forced_status = platform::kSecretNotAvailable;
  try {
    // Adding while the store reports not-available becomes an exception with this name.
    api->setCredential("hidden-secret-value", "other");
    ADD_FAILURE() << "no exception";
  } catch (const OAuthException& e) {
    EXPECT_EQ(e.name(), "Keychain Not Available");
  }
  secrets.forced_status = platform::kSecretDuplicateItem;
  try {
    api->setCredential("hidden-secret-value", "other");
    ADD_FAILURE() << "no exception";
  } catch (const OAuthException& e) {
    EXPECT_EQ(e.name(), "Keychain duplicate item exception");
    EXPECT_EQ(std::string(e.what()).find("hidden-secret-value"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Item already exists for "), std::string::npos);
  }
  secrets.forced_status = platform::kSecretParameterError;
  // Parameter and memory errors on removal throw.
  EXPECT_THROW(api->removeCredentialNamed("other"), OAuthException);
  secrets.forced_status = platform::kSecretMemoryError;
  EXPECT_THROW(api->removeCredentialNamed("other"), OAuthException);
  secrets.forced_status = platform::kSecretIOError;  // any other status is ignored
  EXPECT_NO_THROW(api->removeCredentialNamed("other"));
  // The secret store is a global pointer, and secrets lives on this test's stack, so it must be
  // cleared before the test returns.
  DBKeychain::setSecretStore(nullptr);
}

}  // namespace
}  // namespace cloud
