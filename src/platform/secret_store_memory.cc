/*
 * Keeps secrets in a process-local map from item name to data, behind one mutex that every method
 * takes. set_aside() moves an item's data into a separate list and drops its name, so it leaves
 * item_count() and find() but stays readable through set_aside_items().
 */
#include "platform/secret_store.h"

namespace platform {

int MemorySecretStore::find(const std::string& item, std::string* data) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = items_.find(item);
  if (it == items_.end())
    return kSecretItemNotFound;
  *data = it->second;
  return kSecretSuccess;
}

int MemorySecretStore::add(const std::string& item, std::string_view data) {
  std::lock_guard<std::mutex> hold(lock_);
  // An existing name is refused rather than overwritten; changing its data is update()'s job.
  if (items_.count(item) != 0)
    return kSecretDuplicateItem;
  items_.emplace(item, std::string(data));
  return kSecretSuccess;
}

int MemorySecretStore::update(const std::string& item, std::string_view data) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = items_.find(item);
  if (it == items_.end())
    return kSecretItemNotFound;
  it->second.assign(data);
  return kSecretSuccess;
}

int MemorySecretStore::remove(const std::string& item) {
  std::lock_guard<std::mutex> hold(lock_);
  return items_.erase(item) != 0 ? kSecretSuccess : kSecretItemNotFound;
}

int MemorySecretStore::set_aside(const std::string& item) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = items_.find(item);
  if (it == items_.end())
    return kSecretItemNotFound;
  // The data is moved out before erase(it), so the iterator is still valid when the entry is
  // dropped.
  aside_.push_back(std::move(it->second));
  items_.erase(it);
  return kSecretSuccess;
}

size_t MemorySecretStore::item_count() const {
  std::lock_guard<std::mutex> hold(lock_);
  return items_.size();
}

std::vector<std::string> MemorySecretStore::set_aside_items() const {
  std::lock_guard<std::mutex> hold(lock_);
  // Returns a copy made while the lock is held.
  return aside_;
}

}  // namespace platform
