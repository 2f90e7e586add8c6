#ifndef CLOUD_KEYCHAIN_ACCESS_H_
#define CLOUD_KEYCHAIN_ACCESS_H_

namespace platform {
class SecretStore;
}

namespace cloud_internal {

// The one secret store of the client (the phone's keychain): the store set
// by DBKeychain::setSecretStore, else the user's file store, made on first
// use and kept for the process; null when the user has no configuration
// directory.
platform::SecretStore* secret_store();
void set_secret_store(platform::SecretStore* store);

}  // namespace cloud_internal

#endif  // CLOUD_KEYCHAIN_ACCESS_H_
