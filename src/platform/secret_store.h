#ifndef PLATFORM_SECRET_STORE_H_
#define PLATFORM_SECRET_STORE_H_

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Stored secrets (the phone's keychain): named items of bytes that outlive the
// process. Every operation answers with a status number; the numbers are those
// of the phone's keychain, so the log lines that quote them read the same.
//
// Secrets never leave a store through an error text: statuses carry no data.

namespace platform {

constexpr int kSecretSuccess = 0;
constexpr int kSecretIOError = -36;
constexpr int kSecretParameterError = -50;
constexpr int kSecretMemoryError = -108;
constexpr int kSecretNotAvailable = -25291;
constexpr int kSecretDuplicateItem = -25299;
constexpr int kSecretItemNotFound = -25300;
constexpr int kSecretDecodeError = -26275;

// The store interface. Implementations are safe to call from any thread.
class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // The item's bytes into *data; kSecretItemNotFound when there is none.
  virtual int find(const std::string& item, std::string* data) = 0;
  // Creates the item; kSecretDuplicateItem when it exists already.
  virtual int add(const std::string& item, std::string_view data) = 0;
  // Replaces the item's bytes; kSecretItemNotFound when there is none.
  virtual int update(const std::string& item, std::string_view data) = 0;
  // Deletes the item; kSecretItemNotFound when there is none.
  virtual int remove(const std::string& item) = 0;
  // Moves a damaged item out of the way without losing it: afterwards the
  // item reads as missing, and its old bytes are kept where a person can look
  // at them. kSecretItemNotFound when there is none.
  virtual int set_aside(const std::string& item) = 0;
};

// Items in memory, for tests; set-aside items are kept in a list.
class MemorySecretStore : public SecretStore {
 public:
  MemorySecretStore() = default;
  MemorySecretStore(const MemorySecretStore&) = delete;
  MemorySecretStore& operator=(const MemorySecretStore&) = delete;

  int find(const std::string& item, std::string* data) override;
  int add(const std::string& item, std::string_view data) override;
  int update(const std::string& item, std::string_view data) override;
  int remove(const std::string& item) override;
  int set_aside(const std::string& item) override;

  size_t item_count() const;
  std::vector<std::string> set_aside_items() const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::string> items_;  // Guarded by lock_.
  std::vector<std::string> aside_;            // Guarded by lock_.
};

// One file per item in a directory of the user's own: the directory is made
// with mode 0700 and every item file has mode 0600. A write goes to a
// temporary file that is flushed and renamed over the item, so an item is
// always whole. A damaged item is renamed to "<file>.damaged-<seconds>".
class FileSecretStore : public SecretStore {
 public:
  explicit FileSecretStore(std::string directory);
  FileSecretStore(const FileSecretStore&) = delete;
  FileSecretStore& operator=(const FileSecretStore&) = delete;

  // The store in the user's configuration directory ($XDG_CONFIG_HOME/
  // corvalane); null when neither XDG_CONFIG_HOME nor HOME names one.
  static std::unique_ptr<FileSecretStore> open_default();

  int find(const std::string& item, std::string* data) override;
  int add(const std::string& item, std::string_view data) override;
  int update(const std::string& item, std::string_view data) override;
  int remove(const std::string& item) override;
  int set_aside(const std::string& item) override;

  // The file that holds an item: the name with every byte other than ASCII
  // letters, digits, "-" and "_" (and a "." that does not begin the name)
  // written as "%XX", then ".secret".
  std::string path_for_item(const std::string& item) const;

 private:
  int write(const std::string& item, std::string_view data);

  const std::string directory_;
  std::mutex lock_;  // Makes add and update test-and-write steps atomic within the process.
};

}  // namespace platform

#endif  // PLATFORM_SECRET_STORE_H_
