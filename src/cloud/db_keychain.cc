/*
 * Keeps the session's credential dictionary as JSON text in one secret-store item named by
 * serviceName. credentials reads the item through the shared store, parses it with DBJsonParser
 * and checks the keys the session relies on. setCredentials writes the dictionary with
 * DBJsonWriter and first reads the item to choose between update and add. deleteCredentials
 * removes the item. Every failure ends in a warning line carrying a status code, never in an error
 * to the caller.
 */
#include "cloud/db_keychain.h"

#include "cloud/db_json_parser.h"
#include "cloud/db_json_writer.h"
#include "cloud/db_log.h"
#include "cloud/keychain_access.h"
#include "cloud/mp_oauth_credential_concrete_store.h"
#include "platform/secret_store.h"

namespace cloud {

namespace {

const char* const kBundleIdentifier = "org.corvalane.Corvalane";

// A missing key is accepted; only a key that is present and holds a non-string fails.
bool is_optional_string(const JsonValue& object, const char* key) {
  const JsonValue* value = object.get(key);
  return !value || value->is_string();
}

// Whether every key the session reads holds the kind of value it expects.
bool has_expected_shape(const JsonValue& stored) {
  if (!stored.is_object())
    return false;
  if (!is_optional_string(stored, kMPOAuthCredentialConsumerKey) ||
      !is_optional_string(stored, kMPOAuthCredentialAccessToken) ||
      !is_optional_string(stored, kMPOAuthCredentialAccessTokenSecret)) {
    return false;
  }
  const JsonValue* version = stored.get("DBCredentialVersion");
  if (version && !version->is_number())
    return false;
  // Having no user list is valid. A list that is present must hold only objects whose known keys
  // are strings or absent.
  const JsonValue* users = stored.get("kDBDropboxUserCredentials");
  if (!users)
    return true;
  if (!users->is_array())
    return false;
  for (const JsonValue& user : users->as_array()) {
    if (!user.is_object() || !is_optional_string(user, "kDBDropboxUserId") ||
        !is_optional_string(user, kMPOAuthCredentialAccessToken) ||
        !is_optional_string(user, kMPOAuthCredentialAccessTokenSecret)) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string DBKeychain::serviceName() {
  return std::string(kBundleIdentifier) + ".dropbox.auth";
}

void DBKeychain::setSecretStore(platform::SecretStore* store) {
  cloud_internal::set_secret_store(store);
}

std::optional<JsonObject> DBKeychain::credentials() {
  platform::SecretStore* store = cloud_internal::secret_store();
  std::string data;
  // With no store set, the read reports kSecretNotAvailable and is logged like any other failed
  // read.
  const int status = store ? store->find(serviceName(), &data) : platform::kSecretNotAvailable;
  // No item means no linked account, so this returns without a warning.
  if (status == platform::kSecretItemNotFound)
    return std::nullopt;
  if (status != platform::kSecretSuccess) {
    DBLogWarning("DropboxSDK: error reading stored credentials (%i)", status);
    return std::nullopt;
  }
  DBJsonParser parser;
  std::optional<JsonValue> stored = parser.objectWithString(data);
  // Unparsable text and a wrongly shaped dictionary are handled alike.
  if (!stored || !has_expected_shape(*stored)) {
    // Nothing of the item's content goes into the line: it holds secrets.
    DBLogWarning("DropboxSDK: error reading stored credentials (%i)", platform::kSecretDecodeError);
    // The item is moved aside rather than deleted. A later setCredentials therefore adds a fresh
    // item instead of writing over the damaged one.
    const int aside = store->set_aside(serviceName());
    if (aside != platform::kSecretSuccess) {
      DBLogWarning("DropboxSDK: error keeping damaged credentials aside (%i)", aside);
    }
    return std::nullopt;
  }
  return stored->as_object();
}

void DBKeychain::setCredentials(const JsonObject& credentials) {
  DBJsonWriter writer;
  std::optional<std::string> archive = writer.stringWithObject(JsonValue(credentials));
  platform::SecretStore* store = cloud_internal::secret_store();
  int status;
  if (!archive) {
    status = platform::kSecretParameterError;
  } else if (!store) {
    status = platform::kSecretNotAvailable;
  } else if (DBKeychain::credentials()) {
    status = store->update(serviceName(), *archive);
  } else {
    status = store->add(serviceName(), *archive);
  }
  if (status != platform::kSecretSuccess) {
    DBLogWarning("DropboxSDK: error saving credentials (%i)", status);
  }
}

void DBKeychain::deleteCredentials() {
  platform::SecretStore* store = cloud_internal::secret_store();
  const int status = store ? store->remove(serviceName()) : platform::kSecretNotAvailable;
  if (status != platform::kSecretSuccess) {
    DBLogWarning("DropboxSDK: error deleting credentials (%i)", status);
  }
}

}  // namespace cloud
