/*
 * Tests the secret stores against one shared contract: exercise() runs a fixed sequence of find,
 * update, remove, set_aside and add calls on a store that must start empty, and each test then
 * adds checks for one store. The file store is also checked on disk: folder and file permissions,
 * escaping of names, items set aside rather than overwritten, refusal of odd item files, and a 64
 * KiB size bound. The last tests cover how open_default picks its folder and how an unwritable
 * parent folder is reported; each works in its own temporary folder or scoped variables.
 */
#include "platform/secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/scoped_environment.h"
#include "support/scoped_temp_dir.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// Permission bits only: the mask 07777 drops the file-type bits, so the result compares directly
// with 0700 or 0600. A failed stat is reported with the path.
mode_t mode_of(const fs::path& path) {
  struct stat info;
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Both stores follow one contract; the file store is also checked on disk.
void exercise(SecretStore& store) {
  std::string data;
  // A store must start empty: every operation on a missing item, including update and set_aside,
  // answers kSecretItemNotFound.
  EXPECT_EQ(store.find("item", &data), kSecretItemNotFound);
  EXPECT_EQ(store.update("item", "x"), kSecretItemNotFound);
  EXPECT_EQ(store.remove("item"), kSecretItemNotFound);
  EXPECT_EQ(store.set_aside("item"), kSecretItemNotFound);
  // Seven bytes with an embedded NUL, so a store that handled the data as a C string would keep
  // only "one" and fail the comparison below.
  EXPECT_EQ(store.add("item", std::string("one\0two", 7)), kSecretSuccess);
  // A second add under an existing name is refused instead of overwriting.
  EXPECT_EQ(store.add("item", "again"), kSecretDuplicateItem);
  EXPECT_EQ(store.find("item", &data), kSecretSuccess);
  EXPECT_EQ(data, std::string("one\0two", 7));
  EXPECT_EQ(store.update("item", "three"), kSecretSuccess);
  EXPECT_EQ(store.find("item", &data), kSecretSuccess);
  EXPECT_EQ(data, "three");
  EXPECT_EQ(store.remove("item"), kSecretSuccess);
  EXPECT_EQ(store.find("item", &data), kSecretItemNotFound);
}

TEST(SecretStoreTest, MemoryStore) {
  MemorySecretStore store;
  exercise(store);
  // In the memory store a set-aside value leaves find's view but stays listed by set_aside_items,
  // which returns its data "damaged".
  ASSERT_EQ(store.add("bad", "damaged"), kSecretSuccess);
  EXPECT_EQ(store.set_aside("bad"), kSecretSuccess);
  std::string data;
  EXPECT_EQ(store.find("bad", &data), kSecretItemNotFound);
  EXPECT_EQ(store.set_aside_items(), std::vector<std::string>{"damaged"});
}

TEST(SecretStoreTest, FileStoreKeepsItsFolderAndFilesPrivate) {
  test::ScopedTempDir temp("secret-store");
  const fs::path folder = temp.path() / "config" / "corvalane";
  FileSecretStore store(folder.string());
  exercise(store);

  // The item file is the name plus ".secret", directly in the folder; the folder must be 0700 and
  // the file 0600.
  ASSERT_EQ(store.add("org.example.dropbox.auth", "secret"), kSecretSuccess);
  const fs::path file = store.path_for_item("org.example.dropbox.auth");
  EXPECT_EQ(file, folder / "org.example.dropbox.auth.secret");
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(file), 0600u);
  // An update replaces the file whole and keeps it private.
  ASSERT_EQ(store.update("org.example.dropbox.auth", "newer"), kSecretSuccess);
  EXPECT_EQ(mode_of(file), 0600u);
  // Only one entry remains after the update, so replacing the file leaves no temporary file
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  // Names cannot leave the folder.
  EXPECT_EQ(store.path_for_item("../x/.y"), (folder / "%2E.%2Fx%2F.y.secret").string());

  // A damaged item is renamed aside and kept, never overwritten.
  ASSERT_EQ(store.set_aside("org.example.dropbox.auth"), kSecretSuccess);
  std::string data;
  EXPECT_EQ(store.find("org.example.dropbox.auth", &data), kSecretItemNotFound);
  ASSERT_EQ(store.add("org.example.dropbox.auth", "again"), kSecretSuccess);
  // Setting the same name aside twice must keep both copies: the loop counts two files carrying
  // ".secret.damaged-", one per set_aside.
  ASSERT_EQ(store.set_aside("org.example.dropbox.auth"), kSecretSuccess);
  int kept = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".secret.damaged-") != std::string::npos)
      ++kept;
  }
  EXPECT_EQ(kept, 2);

  // An unreadable item is an I/O failure, not a missing one.
  fs::create_directories(folder / "dir.secret");
  // A directory at the item's path cannot be read, which must be kSecretIOError, not
  // kSecretItemNotFound.
  EXPECT_EQ(store.find("dir", &data), kSecretIOError);
}

// An item file that is not a regular file, or is far larger than any stored
// credentials, is refused at once, never waited on or read without end.
TEST(SecretStoreTest, AnItemThatIsNoFileOfOursIsRefused) {
  test::ScopedTempDir temp("secret-store-odd");
  FileSecretStore store(temp.path().string());
  const fs::path file = store.path_for_item("item");
  // Each case puts a different non-file at the item's path; the loop clears the path first, so
  // cases never pile up.
  const struct {
    const char* name;
    std::function<void()> make;
  } kCases[] = {
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
      {"/dev/zero link", [&] { fs::create_symlink("/dev/zero", file); }},
      {"directory", [&] { fs::create_directories(file); }},
      {"oversized",
       [&] {
         std::ofstream(file) << "{}";
         // 64 << 10 is 65536, so the file becomes 65537 bytes, one past the bound; resize_file
         // pads the two written bytes with zeros.
         fs::resize_file(file, (std::uintmax_t{64} << 10) + 1);
       }},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    fs::remove_all(file);
    row.make();
    // Starting from "kept" proves that a refused read leaves the caller's string untouched.
    std::string data = "kept";
    EXPECT_EQ(store.find("item", &data), kSecretIOError);
    EXPECT_EQ(data, "kept");
  }
  fs::remove_all(file);
  // Exactly 65536 bytes is still accepted, so the bound lies between 65536 and 65537.
  std::ofstream(file) << std::string(size_t{64} << 10, 'x');
  std::string data;
  EXPECT_EQ(store.find("item", &data), kSecretSuccess);
  EXPECT_EQ(data.size(), size_t{64} << 10);
}

TEST(SecretStoreTest, DefaultStoreLivesInTheConfigurationFolder) {
  test::ScopedTempDir temp("secret-default");
  {
    test::ScopedEnvironment config("XDG_CONFIG_HOME", temp.path().c_str());
    std::unique_ptr<FileSecretStore> store = FileSecretStore::open_default();
    ASSERT_TRUE(store);
    // With an absolute XDG_CONFIG_HOME, items live in its "corvalane" subfolder.
    EXPECT_EQ(store->path_for_item("a"), (temp.path() / "corvalane" / "a.secret").string());
  }
  // A relative XDG_CONFIG_HOME is ignored, and with HOME unset too there is no folder left, so
  // open_default returns null.
  test::ScopedEnvironment config("XDG_CONFIG_HOME", "relative/ignored");
  test::ScopedEnvironment home("HOME", nullptr);
  EXPECT_FALSE(FileSecretStore::open_default());
}

TEST(SecretStoreTest, UnwritableFolderIsReportedNotHidden) {
  // Root can write into a read-only folder, so add would succeed there and the check would not
  // hold.
  if (geteuid() == 0)
    GTEST_SKIP() << "root writes anywhere";
  test::ScopedTempDir temp("secret-readonly");
  // Read and execute without write: nothing can be created inside, so add must report
  // kSecretNotAvailable.
  fs::permissions(temp.path(), fs::perms::owner_read | fs::perms::owner_exec);
  FileSecretStore store((temp.path() / "corvalane").string());
  EXPECT_EQ(store.add("a", "b"), kSecretNotAvailable);
  // Restores the owner's full permissions before ScopedTempDir's cleanup runs.
  fs::permissions(temp.path(), fs::perms::owner_all);
}

}  // namespace
}  // namespace platform
