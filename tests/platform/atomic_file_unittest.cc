/*
 * These tests cover the platform file helpers. write_file_atomically replaces a file's whole
 * contents or reports a failure as error text, and write_new_file reports the same text.
 * parse_temporary_file_name splits names of the form target.tmp.pid.number. FolderLock gives
 * shared holds or an exclusive hold on a folder only when it is free. Each fixture test works in
 * its own temporary directory.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "support/scoped_temp_dir.h"

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public testing::Test {
 protected:
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Counts every entry in root_. After a run of writes this must be 1, which shows no temporary
  // file is left beside the target.
  size_t file_count() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(root_), fs::directory_iterator()));
  }

  test::ScopedTempDir temp_{"atomic-file"};
  // root_ is initialised from temp_, which works only because temp_ is declared first and so is
  // constructed first.
  const fs::path root_ = temp_.path();
};

TEST_F(AtomicFileTest, WritesAndReplacesWholeContentsLeavingNoTemporaryFile) {
  // Spaces and colons in the name must pass straight through to the file that is written.
  const fs::path path = root_ / "result name: 2026-01-02 03:04:05.cv3";
  std::string error;
  // The length is given explicitly so that the zero byte and the bytes after it stay in the
  // string; the file must keep every one of the 15 bytes.
  const std::string first("{\"a\":1}\n\0binary", 15);
  ASSERT_TRUE(platform::write_file_atomically(path.string(), first, &error)) << error;
  EXPECT_EQ(read(path), first);

  // Writing shorter contents and then empty contents shows the old file is replaced whole, not
  // overwritten in place with its old tail left behind.
  ASSERT_TRUE(platform::write_file_atomically(path.string(), "short", &error)) << error;
  EXPECT_EQ(read(path), "short");
  ASSERT_TRUE(platform::write_file_atomically(path.string(), "", &error)) << error;
  EXPECT_EQ(read(path), "");
  EXPECT_EQ(file_count(), 1u);
}

// A failure names the folder or the file meant, never the temporary file,
// which is gone by then; whatever had the name stays.
TEST_F(AtomicFileTest, FailureNamesTheFolderOrTheFileAndLeavesTheOldFile) {
  // A plain file used as a folder on the path makes the second case fail.
  std::ofstream(root_ / "plain") << "plain";
  // Renaming over a non-empty directory fails after the data was written.
  fs::create_directories(root_ / "taken/inside");
  const std::string root = root_.string();
  // The three rows fail in different ways: the folder is missing, a path part is a file, and the
  // target is a non-empty directory that the final rename cannot replace.
  const struct {
    std::string path;
    std::string said;
  } kCases[] = {
      {root + "/missing/x.cv3", "cannot write in " + root + "/missing: No such file or directory"},
      {root + "/plain/x.cv3", "cannot write in " + root + "/plain: Not a directory"},
      {root + "/taken", "rename " + root + "/taken: Is a directory"},
  };
  for (const auto& row : kCases) {
    std::string error;
    EXPECT_FALSE(platform::write_file_atomically(row.path, "data", &error)) << row.path;
    EXPECT_EQ(error, row.said) << row.path;
    // Only the rows whose folder cannot be used are also tried with write_new_file; the "taken"
    // row's message comes from the rename.
    if (!row.path.ends_with("x.cv3"))
      continue;
    // A new file's writer names the folder alike.
    error.clear();
    EXPECT_EQ(platform::write_new_file(row.path, "data", &error), platform::NewFileResult::kFailed)
        << row.path;
    EXPECT_EQ(error, row.said) << row.path;
  }
  EXPECT_TRUE(fs::is_directory(root_ / "taken/inside"));
  EXPECT_EQ(read(root_ / "plain"), "plain");
  // Only "plain" and "taken" remain, so none of the failed writes left a temporary file behind.
  EXPECT_EQ(file_count(), 2u);
}

TEST(TemporaryFileNameTest, TellsTheTargetAndTheProcess) {
  const struct {
    const char* name;
    const char* target;  // null: not a temporary file's name
    int64_t pid;
  } kCases[] = {
      {"x.cv3.tmp.4242.7", "x.cv3", 4242},
      {"Model CPU - 2026-01-02 03:04:05.cv3i.tmp.1.0", "Model CPU - 2026-01-02 03:04:05.cv3i", 1},
      {".write-check.tmp.2147483647.12", ".write-check", 2147483647},
      {"a.tmp.b.tmp.9.9", "a.tmp.b", 9},
      {"x.cv3", nullptr, 0},
      {"x.cv3.tmp.4242", nullptr, 0},
      {"x.cv3.tmp..7", nullptr, 0},
      {"x.cv3.tmp.42a.7", nullptr, 0},
      {"x.cv3.tmp.4242.", nullptr, 0},
      {"x.cv3.tmp.0.7", nullptr, 0},
      {"x.cv3.tmp.0042.7", nullptr, 0},
      {"x.cv3.tmp.-5.7", nullptr, 0},
      {"x.cv3.tmp.2147483648.7", nullptr, 0},
      {"x.cv3.tmp.99999999999.7", nullptr, 0},
      {".tmp.5.6", nullptr, 0},
      {"x.cv3.temp.5.6", nullptr, 0},
      {"", nullptr, 0},
  };
  // The target is everything before the last ".tmp.", so "a.tmp.b.tmp.9.9" gives target "a.tmp.b"
  // and pid 9. The rows show the pid must be a positive decimal with no sign or leading zero and
  // no larger than 2147483647, both numbers must be present, and the target must not be empty.
  for (const auto& row : kCases) {
    const std::optional<platform::TemporaryFileName> parsed =
        platform::parse_temporary_file_name(row.name);
    ASSERT_EQ(parsed.has_value(), row.target != nullptr) << row.name;
    if (!parsed)
      continue;
    EXPECT_EQ(parsed->target, row.target) << row.name;
    EXPECT_EQ(parsed->pid, row.pid) << row.name;
  }
}

// Shared holders never wait for each other; the exclusive one is had only
// while no one else holds the folder, and never waits.
TEST_F(AtomicFileTest, AFolderLockIsExclusiveOnlyWhenFree) {
  using Mode = platform::FolderLock::Mode;
  const std::string folder = root_.string();
  {
    const platform::FolderLock first(folder, Mode::kShared);
    const platform::FolderLock second(folder, Mode::kShared);
    EXPECT_TRUE(first.held());
    EXPECT_TRUE(second.held());
    // This lock is a temporary that is created and released within the expression. It is refused
    // because the two shared holds above are still live.
    EXPECT_FALSE(platform::FolderLock(folder, Mode::kExclusiveIfFree).held());
  }
  {
    const platform::FolderLock only(folder, Mode::kExclusiveIfFree);
    EXPECT_TRUE(only.held());
    EXPECT_FALSE(platform::FolderLock(folder, Mode::kExclusiveIfFree).held());
  }
  // The locks from both blocks were released when their scopes ended, so the exclusive hold is
  // granted.
  EXPECT_TRUE(platform::FolderLock(folder, Mode::kExclusiveIfFree).held());
  // A folder that does not exist cannot be locked, not even shared.
  EXPECT_FALSE(platform::FolderLock(folder + "/missing", Mode::kShared).held());
}

}  // namespace
