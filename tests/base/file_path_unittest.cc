/*
 * Checks FilePath's string operations with tables of input and expected output, and checks
 * exists() against files made in a temporary directory. The string tests run each row on a fresh
 * FilePath and report the row index and input on failure. DirectoryName and Append also confirm
 * that the receiver's own value is unchanged, so both return a new path. A path's bytes are kept
 * as they are, including non-UTF-8 bytes and an embedded NUL.
 */
#include "base/file_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/process_info.h"

namespace {

// One table row: the path to build and the value expected after the operation under test.
struct PathCase {
  const char* input;
  const char* expected;
};

TEST(FilePathTest, Constants) {
  EXPECT_STREQ(FilePath::kSeparators, "/");
  EXPECT_STREQ(FilePath::kCurrentDirectory, ".");
}

// The rows fix how leading separators are kept: exactly two ("//") survive as they are, three or
// more collapse to "/", and a lone "/" stays. An empty path stays empty.
TEST(FilePathTest, StripTrailingSeparators) {
  const PathCase cases[] = {
      {"", ""},        {"/", "/"},       {"//", "//"},   {"///", "/"},   {"////", "/"},
      {"a", "a"},      {"a/", "a"},      {"a//", "a"},   {"/a//", "/a"}, {"//a/", "//a"},
      {"a/b/", "a/b"}, {"/a/b", "/a/b"}, {"aa//", "aa"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    FilePath path(cases[i].input);
    path.strip_trailing_separators_internal();
    EXPECT_EQ(path.value(), cases[i].expected) << "i: " << i << " input: " << cases[i].input;
  }
}

// An empty path or a bare name gives ".". A leading "//" is kept, so "//a" gives "//", while "///"
// alone gives "/".
TEST(FilePathTest, DirectoryName) {
  const PathCase cases[] = {
      {"/usr/lib/", "/usr"}, {"/usr/lib", "/usr"}, {"/usr", "/"},    {"usr", "."},    {"", "."},
      {"a/b", "a"},          {"a/b/", "a"},        {"a/", "."},      {"//a", "//"},   {"/", "/"},
      {"//", "//"},          {"///", "/"},         {"/a/b//", "/a"}, {"/a//b", "/a"}, {"./x", "."},
      {"../x", ".."},        {"a//b", "a"},        {"//a/b", "//a"}, {"///a", "//"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    FilePath path(cases[i].input);
    EXPECT_EQ(path.directory_name().value(), cases[i].expected)
        << "i: " << i << " input: " << cases[i].input;
    EXPECT_EQ(path.value(), cases[i].input) << "i: " << i << " the original is unchanged";
  }
}

// A leading separator in the component is not merged ("a" + "/b" gives "a//b"). An empty component
// returns the base with its trailing separators stripped ("/a/" gives "/a").
TEST(FilePathTest, Append) {
  struct AppendCase {
    const char* path;
    const char* component;
    const char* expected;
  };
  const AppendCase cases[] = {
      {"/a//", "b", "/a/b"}, {"", "b", "b"},       {"/", "b", "/b"},  {"/a", "", "/a"},
      {"//", "b", "//b"},    {"///", "b", "/b"},   {".", "x", "./x"}, {"a", "b/c", "a/b/c"},
      {"a", "/b", "a//b"},   {"a/", "b/", "a/b/"}, {"", "", ""},      {"/a/", "", "/a"},
      {"a", "..", "a/.."},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    FilePath path(cases[i].path);
    EXPECT_EQ(path.append(cases[i].component).value(), cases[i].expected)
        << "i: " << i << " path: " << cases[i].path << " component: " << cases[i].component;
    EXPECT_EQ(path.value(), cases[i].path) << "i: " << i << " the original is unchanged";
  }
}

TEST(FilePathTest, BytesPassThroughUnchanged) {
  // Passing the length keeps the embedded NUL, which the C-string constructor would stop at.
  const std::string odd("dir\xff\xfe/na\0me", 12);
  EXPECT_EQ(FilePath(odd).directory_name().value(), std::string("dir\xff\xfe"));
  EXPECT_EQ(FilePath("x").append(odd).value(), "x/" + odd);
}

TEST(FilePathTest, Exists) {
  namespace fs = std::filesystem;
  // The process id in the name keeps concurrent test processes from sharing one directory.
  // remove_all first clears anything a crashed earlier run left.
  const fs::path dir = fs::path(testing::TempDir()) /
                       ("corvalane-file-path-" + std::to_string(platform::current_process_id()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "file";
  std::ofstream(file) << "x";
  // Read permission plays no part: stat needs only the directory's search bit.
  const fs::path unreadable = dir / "unreadable";
  std::ofstream(unreadable) << "x";
  fs::permissions(unreadable, fs::perms::none);

  EXPECT_FALSE(FilePath("").exists());
  EXPECT_TRUE(FilePath(dir.string()).exists());
  // A trailing separator on an existing directory still counts as existing.
  EXPECT_TRUE(FilePath(dir.string() + "/").exists());
  EXPECT_TRUE(FilePath(file.string()).exists());
  EXPECT_TRUE(FilePath(unreadable.string()).exists());
  EXPECT_FALSE(FilePath((dir / "missing").string()).exists());
  // A path that goes through a regular file as if it were a directory is reported as not existing.
  EXPECT_FALSE(FilePath((file / "below-a-file").string()).exists());

  // EXPECT failures do not return early, so this cleanup runs whatever the checks above found.
  fs::remove_all(dir);
}

}  // namespace
