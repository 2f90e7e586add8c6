/*
 * Tests read_regular_file and open_regular_file, which check what a path is, and read_regular_file
 * also checks its size, before reading. size_text names a byte cap in words. The fixture builds a
 * directory holding a folder, a FIFO, a link to /dev/zero, and files of 1025 and 1024 bytes. Each
 * refusal is checked against a 1024-byte cap.
 */
#include "platform/regular_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/scoped_temp_dir.h"

namespace {

namespace fs = std::filesystem;

// What is not a regular file, or is too large, is refused before a byte is
// read: a FIFO without a writer would block the opening, /dev/zero never ends.
class RegularFileTest : public testing::Test {
 protected:
  RegularFileTest() : dir_("regular_file") {
    fs::create_directories(dir_.path() / "folder");
    EXPECT_EQ(::mkfifo((dir_.path() / "fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir_.path() / "zero");
    std::ofstream(dir_.path() / "large") << std::string(1025, 'x');
    std::ofstream(dir_.path() / "small") << std::string(1024, 'x');
  }

  // The full path of a fixture entry, given its name.
  std::string at(const char* name) const { return (dir_.path() / name).string(); }

  test::ScopedTempDir dir_;
};

TEST_F(RegularFileTest, RefusesWhatIsNotARegularFileOrTooLarge) {
  const struct {
    const char* name;
    const char* problem;
    bool missing;
  } kCases[] = {
      {"fifo", "is a FIFO", false},        {"zero", "is not a regular file", false},
      {"folder", "is a directory", false}, {"large", "is larger than 1 KiB", false},
      {"gone", "does not exist", true},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    // data starts non-empty to show that a refused read leaves it untouched.
    std::string data = "kept", problem;
    // missing starts opposite to the expected value, so the check shows the call set it.
    bool missing = !row.missing;
    EXPECT_FALSE(platform::read_regular_file(at(row.name), 1024, &data, &problem, &missing));
    EXPECT_EQ(problem, row.problem);
    EXPECT_EQ(missing, row.missing);
    EXPECT_EQ(data, "kept");

    std::ifstream stream;
    problem.clear();
    // open_regular_file takes no size cap, so the large file is not one of its refusals.
    if (row.name != std::string("large")) {
      EXPECT_FALSE(platform::open_regular_file(at(row.name), &stream, &problem));
      EXPECT_EQ(problem, row.problem);
      EXPECT_FALSE(stream.is_open());
    }
  }
  std::string data, problem;
  // A file of exactly 1024 bytes is accepted: the cap is inclusive.
  ASSERT_TRUE(platform::read_regular_file(at("small"), 1024, &data, &problem));
  EXPECT_EQ(data, std::string(1024, 'x'));
}

TEST_F(RegularFileTest, OpensARegularFileForReadingAtAnyOffset) {
  std::ofstream(at("pieces"), std::ios::binary) << "0123456789";
  std::ifstream stream;
  std::string problem;
  ASSERT_TRUE(platform::open_regular_file(at("pieces"), &stream, &problem)) << problem;
  char piece[3] = {};
  // The opened stream seeks, so three bytes read from offset 4 are "456".
  stream.seekg(4);
  stream.read(piece, 3);
  EXPECT_EQ(std::string(piece, 3), "456");
}

TEST(RegularFileSizeTest, NamesTheCapInItsLargestWholeUnit) {
  EXPECT_EQ(platform::size_text(size_t{64} << 20), "64 MiB");
  EXPECT_EQ(platform::size_text(size_t{1} << 20), "1 MiB");
  EXPECT_EQ(platform::size_text(size_t{64} << 10), "64 KiB");
  // A size is named in a larger unit only when it is a whole multiple of it; 1536 is 1.5 KiB, so
  // it stays in bytes.
  EXPECT_EQ(platform::size_text(1536), "1536 bytes");
  EXPECT_EQ(platform::size_text(0), "0 bytes");
}

}  // namespace
