#ifndef CLOUD_DB_KEYCHAIN_H_
#define CLOUD_DB_KEYCHAIN_H_

#include <optional>
#include <string>

#include "cloud/json_value.h"

namespace platform {
class SecretStore;
}

namespace cloud {

// The one stored item that keeps the linked accounts' credentials across
// runs: "<bundle identifier>.dropbox.auth" in the secret store, holding the
// session's dictionary as JSON. Failures are warnings, never errors to the
// caller: a read that fails gives no dictionary, which means no account.
//
// A stored item that cannot be read back as the session's dictionary (not
// JSON, not an object, or a known key holding the wrong kind of value) is
// renamed aside with a warning and reads as missing, so it is kept for
// inspection and never overwritten.
//
// Called on the session's thread.
class DBKeychain {
 public:
  // The stored dictionary, or std::nullopt (silently when there is none).
  static std::optional<JsonObject> credentials();
  // Replaces the stored dictionary, or makes the item.
  static void setCredentials(const JsonObject& credentials);
  // Removes the item.
  static void deleteCredentials();

  static std::string serviceName();

  // Where the item lives, and the OAuth credential stores' items too; the
  // user's file store unless replaced. The store must outlive every later
  // call.
  static void setSecretStore(platform::SecretStore* store);
};

}  // namespace cloud

#endif  // CLOUD_DB_KEYCHAIN_H_
