/*
 * Provides the client's secret store. A store set through set_secret_store takes precedence;
 * otherwise a file store is opened on the first call and kept for the process.
 */
#include "cloud/keychain_access.h"

#include <memory>

#include "platform/secret_store.h"

namespace cloud_internal {

namespace {

platform::SecretStore* g_secret_store = nullptr;  // Set at start-up or by tests.

}  // namespace

platform::SecretStore* secret_store() {
  if (g_secret_store)
    return g_secret_store;
  // The lambda runs once. Its result, null included when open_default fails, is cached and never
  // deleted.
  static platform::SecretStore* file_store = [] {
    std::unique_ptr<platform::SecretStore> store = platform::FileSecretStore::open_default();
    return store ? store.release() : nullptr;
  }();
  return file_store;
}

void set_secret_store(platform::SecretStore* store) {
  g_secret_store = store;
}

}  // namespace cloud_internal
