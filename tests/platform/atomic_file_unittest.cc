#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

  size_t file_count() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(root_), fs::directory_iterator()));
  }

  test::ScopedTempDir temp_{"atomic-file"};
  const fs::path root_ = temp_.path();
};

TEST_F(AtomicFileTest, WritesAndReplacesWholeContentsLeavingNoTemporaryFile) {
  const fs::path path = root_ / "result name: 2026-01-02 03:04:05.cv3";
  std::string error;
  const std::string first("{\"a\":1}\n\0binary", 15);
  ASSERT_TRUE(platform::write_file_atomically(path.string(), first, &error)) << error;
  EXPECT_EQ(read(path), first);

  ASSERT_TRUE(platform::write_file_atomically(path.string(), "short", &error)) << error;
  EXPECT_EQ(read(path), "short");
  ASSERT_TRUE(platform::write_file_atomically(path.string(), "", &error)) << error;
  EXPECT_EQ(read(path), "");
  EXPECT_EQ(file_count(), 1u);
}

TEST_F(AtomicFileTest, FailureNamesTheCallAndLeavesTheOldFile) {
  std::string error;
  EXPECT_FALSE(platform::write_file_atomically((root_ / "missing/x.cv3").string(), "data", &error));
  EXPECT_EQ(error.rfind("open ", 0), 0u) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

  // Renaming over a non-empty directory fails after the data was written: the
  // directory stays and the temporary file is removed.
  fs::create_directories(root_ / "taken/inside");
  error.clear();
  EXPECT_FALSE(platform::write_file_atomically((root_ / "taken").string(), "data", &error));
  EXPECT_EQ(error.rfind("rename ", 0), 0u) << error;
  EXPECT_TRUE(fs::is_directory(root_ / "taken/inside"));
  EXPECT_EQ(file_count(), 1u);
}

}  // namespace
