/*
 * Exercises the helpers that save a benchmark result as a data file (.cv3) with a one-line JSON
 * record (.cv3i) beside it. Titles are formatted from a local time, a suggested file name is
 * reduced to a base name, and records are built as JSON. The folder helpers create the per-kind
 * subfolders under a root, and the save helper writes the pair under a free name, without leaving
 * one file of the pair alone. Further tests cover concurrent saves of one name, an injected writer
 * that fails, deferral of signals during a save, and the writability check.
 */
#include "corvalane/document/result_files.h"
#include "corvalane/document/result_store.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "base/asset_test_util.h"
#include "platform/signals.h"
#include "support/scoped_temp_dir.h"

namespace fs = std::filesystem;

namespace {

class ResultFilesTest : public testing::Test {
 protected:
  test::ScopedTempDir temp_{"result-files"};
  const fs::path root_ = temp_.path();
};

// `tm_isdst = -1` lets mktime decide daylight saving, so each case is the wall-clock time in any
// zone; the 30 seconds are dropped and the day has no leading zero while the hour does (3 Mar,
// 09:05).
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
    local.tm_sec = 30;
    local.tm_isdst = -1;
    EXPECT_EQ(benchmark_title(std::mktime(&local)), c.title);
  }
}

TEST(ResultNameTest, SuggestedNameLosesItsExtensionAndPathSeparators) {
  EXPECT_EQ(result_base_name("Desktop 12/3 Processor Benchmark - 2026-01-02 03:04:05.cv3"),
            "Desktop 12_3 Processor Benchmark - 2026-01-02 03:04:05");
  // The 12 bytes are a, NUL, b, /, .., /, c and .cv3; the NUL and both slashes become underscores
  // and the extension goes, leaving "a_b_.._c".
  EXPECT_EQ(result_base_name(std::string("a\0b/../c.cv3", 12)), "a_b_.._c");
  // A machine without a model text: no leading blank.
  EXPECT_EQ(result_base_name(" Processor Benchmark - 2026-01-02 03:04:05.cv3"),
            "Processor Benchmark - 2026-01-02 03:04:05");
  EXPECT_EQ(result_base_name("no extension"), "no extension");
}

// CreatedAt keeps its fractional seconds, and the score is a JSON string rather than a number.
TEST(ResultRecordTest, OneLineObjectWithTitleTimeAndScoreText) {
  const std::string record = result_record_json(ResultRecord{
      .title = "Benchmark on 3 Mar 2026 09:05", .created_at = 1772528700.25, .score = "1520"});
  EXPECT_EQ(record.find('\n'), std::string::npos);
  EXPECT_EQ(record,
            "{\"Title\": \"Benchmark on 3 Mar 2026 09:05\", \"CreatedAt\": 1772528700.25, "
            "\"Score\": \"1520\"}");
}

// A second call on existing folders still succeeds; a plain file at the root fails, and the error
// names the first subfolder it could not make.
TEST_F(ResultFilesTest, FoldersAreCreatedOnceAndReused) {
  std::string error;
  ASSERT_TRUE(create_result_folders((root_ / "deep/results").string(), &error)) << error;
  ASSERT_TRUE(create_result_folders((root_ / "deep/results").string(), &error)) << error;
  for (const char* kind : {"Processor Benchmarks", "Battery Benchmarks", "Thermal Benchmarks"}) {
    EXPECT_TRUE(fs::is_directory(root_ / "deep/results" / kind)) << kind;
  }

  std::ofstream(root_ / "file") << "x";
  EXPECT_FALSE(create_result_folders((root_ / "file").string(), &error));
  EXPECT_NE(error.find("Processor Benchmarks"), std::string::npos) << error;
}

// Both files share the base name, with .cv3 for the data and .cv3i for the record.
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
  EXPECT_EQ(asset_test::read_file(paths.data_path), "{\"type\":0}\n");
  EXPECT_EQ(asset_test::read_file(paths.record_path), "{\"Title\": \"t\"}");
}

// The data file is written first, so its failure stops the save before any record exists.
TEST_F(ResultFilesTest, NoRecordWithoutItsDataFile) {
  std::string error;
  // A folder that does not exist makes the data file's write fail.
  const fs::path folder = root_ / "missing";
  SavedResultPaths paths;
  EXPECT_FALSE(save_result_pair(folder.string(), "name", "{}", "{}", &paths, &error));
  EXPECT_EQ(error, "cannot write in " + folder.string() + ": No such file or directory");
  EXPECT_FALSE(fs::exists(folder / "name.cv3i"));
}

TEST_F(ResultFilesTest, ATakenNameGetsTheNextFreeSuffix) {
  std::string error;
  ASSERT_TRUE(create_result_folders(root_.string(), &error)) << error;
  const fs::path folder = root_ / "Processor Benchmarks";
  std::ofstream(folder / "name.cv3") << "first";
  // A lone record also holds its name.
  std::ofstream(folder / "name (2).cv3i") << "other";
  SavedResultPaths paths;
  ASSERT_TRUE(save_result_pair(folder.string(), "name", "new", "rec", &paths, &error)) << error;
  // "name" is held by its data file and "name (2)" by a lone record, so suffixes begin at 2 and
  // the save lands on (3) without touching either older file.
  EXPECT_EQ(paths.data_path, (folder / "name (3).cv3").string());
  EXPECT_EQ(paths.record_path, (folder / "name (3).cv3i").string());
  EXPECT_EQ(asset_test::read_file(folder / "name.cv3"), "first");
  EXPECT_EQ(asset_test::read_file(folder / "name (2).cv3i"), "other");
  EXPECT_FALSE(fs::exists(folder / "name (2).cv3"));
  EXPECT_EQ(asset_test::read_file(paths.data_path), "new");
}

// Racing savers of one name each get a pair of their own (link, not
// check-then-write).
TEST_F(ResultFilesTest, ConcurrentSavesOfOneNameAllKeepTheirResult) {
  std::string error;
  ASSERT_TRUE(create_result_folders(root_.string(), &error)) << error;
  const std::string folder = (root_ / "Processor Benchmarks").string();
  constexpr int kSavers = 7;
  std::vector<std::thread> savers;
  std::vector<SavedResultPaths> paths(kSavers);
  // Results go into ints rather than `vector<bool>`, whose packed bits would make writes from
  // different threads race.
  std::vector<int> saved(kSavers, 0);
  for (int i = 0; i < kSavers; ++i) {
    savers.emplace_back([&, i] {
      std::string own_error;
      saved[i] = save_result_pair(folder, "same", std::to_string(i), std::to_string(i), &paths[i],
                                  &own_error);
    });
  }
  for (std::thread& saver : savers)
    saver.join();
  std::set<std::string> names;
  for (int i = 0; i < kSavers; ++i) {
    ASSERT_TRUE(saved[i]) << i;
    names.insert(paths[i].data_path);
    EXPECT_EQ(asset_test::read_file(paths[i].data_path), std::to_string(i)) << i;
    EXPECT_EQ(asset_test::read_file(paths[i].record_path), std::to_string(i)) << i;
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kSavers));
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    files += entry.is_regular_file();
  // Seven pairs mean exactly 14 regular files; any leftover temporary file would raise the count.
  EXPECT_EQ(files, 2u * kSavers);  // and no temporary file left
}

// The record cannot be written (a full disk): the data file goes too.
TEST_F(ResultFilesTest, AFailedRecordLeavesNeitherFile) {
  std::string error;
  ASSERT_TRUE(create_result_folders(root_.string(), &error)) << error;
  const fs::path folder = root_ / "Processor Benchmarks";
  // Fails only the record write, after the data file has been written, so the emptiness check
  // shows the data file was removed.
  const NewFileWriter full_disk_for_records = [](const std::string& path, std::string_view data,
                                                 std::string* write_error) {
    if (path.ends_with(".cv3i")) {
      *write_error = "write " + path + ".tmp: No space left on device";
      return platform::NewFileResult::kFailed;
    }
    return platform::write_new_file(path, data, write_error);
  };
  SavedResultPaths paths;
  EXPECT_FALSE(
      save_result_pair(folder.string(), "name", "{}", "{}", &paths, &error, full_disk_for_records));
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(folder));
}

// A signal that comes while the pair is saved waits for it; the caller then
// finds it pending.
TEST_F(ResultFilesTest, SignalsWaitUntilThePairIsSaved) {
  std::string error;
  ASSERT_TRUE(create_result_folders(root_.string(), &error)) << error;
  const std::string folder = (root_ / "Processor Benchmarks").string();
  SavedResultPaths paths;
  {
    platform::DeferredSignals hold;
    raise(SIGTERM);
    ASSERT_TRUE(save_result_pair(folder, "name", "{}", "{}", &paths, &error)) << error;
    EXPECT_EQ(hold.take_pending(), SIGTERM);
    EXPECT_EQ(hold.take_pending(), 0);
  }
  EXPECT_TRUE(fs::exists(paths.data_path));
  EXPECT_TRUE(fs::exists(paths.record_path));
}

// `rfind(prefix, 0) == 0` is a starts-with test: the error must name the exact temporary path,
// made from this process id plus a further suffix. A successful check leaves no file behind.
TEST_F(ResultFilesTest, AnUnwritableFolderNamesTheRealTemporaryPath) {
  std::string error;
  const std::string folder = (root_ / "no such folder").string();
  EXPECT_FALSE(check_result_folder(folder, &error));
  EXPECT_EQ(
      error.rfind("open " + folder + "/.write-check.tmp." + std::to_string(getpid()) + ".", 0), 0u)
      << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

  ASSERT_TRUE(create_result_folders(root_.string(), &error)) << error;
  EXPECT_TRUE(check_result_folder((root_ / "Processor Benchmarks").string(), &error)) << error;
  EXPECT_TRUE(fs::is_empty(root_ / "Processor Benchmarks"));
}

}  // namespace
