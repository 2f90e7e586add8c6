/*
 * Keeps each secret as its own file under one directory. path_for_item() maps an item name to its
 * file, and find() reads that file with a size cap. add(), update(), remove() and set_aside()
 * check whether the file is there and change it under lock_. Writes go through write(), which
 * makes the private directory and replaces the file atomically. Every failure becomes a keychain
 * status number, and no error text is passed on.
 */
#include <errno.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/secret_store.h"
#include "platform/user_config.h"

namespace platform {

namespace {

constexpr unsigned int kItemFileMode = 0600;

// Stored credentials are a few hundred bytes.
constexpr size_t kMaxItemFileBytes = size_t{64} << 10;

}  // namespace

FileSecretStore::FileSecretStore(std::string directory) : directory_(std::move(directory)) {}

std::unique_ptr<FileSecretStore> FileSecretStore::open_default() {
  std::optional<std::string> directory = user_config_directory();
  if (!directory)
    return nullptr;
  return std::make_unique<FileSecretStore>(*directory);
}

std::string FileSecretStore::path_for_item(const std::string& item) const {
  static const char kHex[] = "0123456789ABCDEF";
  std::string name;
  for (size_t i = 0; i < item.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(item[i]);
    // '%' is escaped too, so names map one-to-one: "a/b" gives "a%2Fb.secret" while "a%2Fb" gives
    // "a%252Fb.secret". A leading dot, as in ".x", becomes "%2Ex".
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || (c == '.' && i > 0);
    if (plain) {
      name += static_cast<char>(c);
    } else {
      name += '%';
      name += kHex[c >> 4];
      name += kHex[c & 0x0f];
    }
  }
  return directory_ + "/" + name + ".secret";
}

int FileSecretStore::find(const std::string& item, std::string* data) {
  std::string contents, error;
  bool missing = false;
  if (!read_regular_file(path_for_item(item), kMaxItemFileBytes, &contents, &error, &missing)) {
    // A missing file is kSecretItemNotFound. A directory, an oversized file or an unreadable one
    // is kSecretIOError.
    return missing ? kSecretItemNotFound : kSecretIOError;
  }
  *data = std::move(contents);
  return kSecretSuccess;
}

int FileSecretStore::write(const std::string& item, std::string_view data) {
  std::string error;
  // A directory that cannot be made yields kSecretNotAvailable rather than kSecretIOError.
  if (!make_private_directory(directory_, &error))
    return kSecretNotAvailable;
  if (!write_file_atomically(path_for_item(item), data, kItemFileMode, &error)) {
    return kSecretIOError;
  }
  return kSecretSuccess;
}

int FileSecretStore::add(const std::string& item, std::string_view data) {
  std::lock_guard<std::mutex> hold(lock_);
  if (::access(path_for_item(item).c_str(), F_OK) == 0)
    return kSecretDuplicateItem;
  return write(item, data);
}

int FileSecretStore::update(const std::string& item, std::string_view data) {
  std::lock_guard<std::mutex> hold(lock_);
  if (::access(path_for_item(item).c_str(), F_OK) != 0) {
    // Any access() failure other than a missing file is reported as kSecretIOError, not as a
    // missing item.
    return errno == ENOENT ? kSecretItemNotFound : kSecretIOError;
  }
  return write(item, data);
}

int FileSecretStore::remove(const std::string& item) {
  std::lock_guard<std::mutex> hold(lock_);
  if (::unlink(path_for_item(item).c_str()) != 0) {
    return errno == ENOENT ? kSecretItemNotFound : kSecretIOError;
  }
  return kSecretSuccess;
}

int FileSecretStore::set_aside(const std::string& item) {
  std::lock_guard<std::mutex> hold(lock_);
  const std::string path = path_for_item(item);
  if (::access(path.c_str(), F_OK) != 0) {
    return errno == ENOENT ? kSecretItemNotFound : kSecretIOError;
  }
  std::string error;
  // move_aside's error text is dropped, so only the status leaves the store.
  return move_aside(path, &error) ? kSecretSuccess : kSecretIOError;
}

}  // namespace platform
