/*
 * Tests the helpers that name and save benchmark results: the title built from a local time, the
 * base name made from a suggested file name, the one-line JSON record, the per-kind result
 * folders, and the data and record file pair. The fixture gives each test a fresh temporary root.
 * The folders must exist before save_result_pair writes into one of them, and a failed data write
 * must leave no record file behind.
 */
#include "cli/result_files.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/scoped_temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary mode so the bytes compare exactly, trailing newline included.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ResultFilesTest : public testing::Test {
 protected:
  // temp_ is declared before root_, so it is built first and root_ copies the path of a directory
  // that already exists.
  test::ScopedTempDir temp_{"result-files"};
  const fs::path root_ = temp_.path();
};

TEST(ResultTitleTest, DayWithoutLeadingZeroAbbreviatedMonthAnd24HourTime) {
  // Local times, whatever the machine's zone: build them with mktime.
  struct Case {
    int year, month, day, hour, minute;
    const char* title;
  } const cases[] = {
      {2026, 3, 3, 9, 5, "Benchmark on 3 Mar 2026 09:05"},
      {2025, 12, 31, 23, 59, "Benchmark on 31 Dec 2025 23:59"},
      {2026, 1, 10, 0, 0, "Benchmark on 10 Jan 2026 00:00"},
  };
  for (const Case& c : cases) {
    std::tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    // The seconds are set to 30, yet the expected titles show no seconds and keep the same minute,
    // so seconds are dropped, not rounded up. A tm_isdst of -1 lets mktime decide daylight saving
    // for each date.
    local.tm_sec = 30;
    local.tm_isdst = -1;
    EXPECT_EQ(benchmark_title(std::mktime(&local)), c.title);
  }
}

TEST(ResultNameTest, SuggestedNameLosesItsExtensionAndPathSeparators) {
  EXPECT_EQ(result_base_name("Desktop 12/3 Processor Benchmark - 2026-01-02 03:04:05.cv3"),
            "Desktop 12_3 Processor Benchmark - 2026-01-02 03:04:05");
  // The explicit length of 12 keeps the embedded NUL. It and each slash become an underscore and
  // ".cv3" is dropped, giving "a_b_.._c".
  EXPECT_EQ(result_base_name(std::string("a\0b/../c.cv3", 12)), "a_b_.._c");
  // A leading space is kept, and a name without ".cv3" comes back unchanged.
  EXPECT_EQ(result_base_name(" Processor Benchmark - 2026-01-02 03:04:05.cv3"),
            " Processor Benchmark - 2026-01-02 03:04:05");
  EXPECT_EQ(result_base_name("no extension"), "no extension");
}

TEST(ResultRecordTest, OneLineObjectWithTitleTimeAndScoreText) {
  const std::string record =
      result_record_json("Benchmark on 3 Mar 2026 09:05", 1772528700.25, "1520");
  // The creation time keeps its fraction, and the score stays a JSON string rather than a number.
  EXPECT_EQ(record.find('\n'), std::string::npos);
  EXPECT_EQ(record,
            "{\"Title\": \"Benchmark on 3 Mar 2026 09:05\", \"CreatedAt\": 1772528700.25, "
            "\"Score\": \"1520\"}");
}

TEST_F(ResultFilesTest, FoldersAreCreatedOnceAndReused) {
  std::string error;
  ASSERT_TRUE(create_result_folders((root_ / "deep/results").string(), &error)) << error;
  // A second call on folders that already exist must also succeed.
  ASSERT_TRUE(create_result_folders((root_ / "deep/results").string(), &error)) << error;
  for (const char* kind : {"Processor Benchmarks", "Battery Benchmarks", "Thermal Benchmarks"}) {
    EXPECT_TRUE(fs::is_directory(root_ / "deep/results" / kind)) << kind;
  }

  std::ofstream(root_ / "file") << "x";
  // When the root is a plain file, the error names the first kind's folder, the one that could not
  // be made.
  EXPECT_FALSE(create_result_folders((root_ / "file").string(), &error));
  EXPECT_NE(error.find("Processor Benchmarks"), std::string::npos) << error;
}

TEST_F(ResultFilesTest, PairIsWrittenSideBySide) {
  std::string error;
  ASSERT_TRUE(create_result_folders(root_.string(), &error)) << error;
  const std::string folder = (root_ / "Processor Benchmarks").string();
  SavedResultPaths paths;
  ASSERT_TRUE(save_result_pair(folder, "Box Processor Benchmark - 2026-01-02 03:04:05",
                               "{\"type\":0}\n", "{\"Title\": \"t\"}", &paths, &error))
      << error;
  EXPECT_EQ(paths.data_path, folder + "/Box Processor Benchmark - 2026-01-02 03:04:05.cv3");
  EXPECT_EQ(paths.record_path, folder + "/Box Processor Benchmark - 2026-01-02 03:04:05.cv3i");
  EXPECT_EQ(read(paths.data_path), "{\"type\":0}\n");
  EXPECT_EQ(read(paths.record_path), "{\"Title\": \"t\"}");
}

TEST_F(ResultFilesTest, NoRecordWithoutItsDataFile) {
  std::string error;
  ASSERT_TRUE(create_result_folders(root_.string(), &error)) << error;
  const fs::path folder = root_ / "Processor Benchmarks";
  // A folder where the data file should go makes its write fail.
  fs::create_directories(folder / "name.cv3" / "inside");
  SavedResultPaths paths;
  // The data file is written first. When that write fails, the error names it and no .cv3i file
  // may appear.
  EXPECT_FALSE(save_result_pair(folder.string(), "name", "{}", "{}", &paths, &error));
  EXPECT_NE(error.find("name.cv3"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(folder / "name.cv3i"));
}

}  // namespace
