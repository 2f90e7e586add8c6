// The result store: the one writer and reader of records, and the life of a
// saved pair (new, growing, overwritten, renamed, listed, read, removed).

#include "corvalane/document/result_store.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/asset_test_util.h"
#include "benchmark_fixture.h"
#include "corvalane/document/growing_result.h"
#include "platform/atomic_file.h"
#include "platform/signals.h"
#include "support/scoped_temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Both forms of a record read back: the one written now (title null when
// there is none) and the older one without a title.
TEST(ResultRecordTest, WritesANullTitleAndReadsBothForms) {
  EXPECT_EQ(result_record_json(endurance_record(1700000000.25)),
            "{\"Title\": null, \"CreatedAt\": 1700000000.25}");
  struct Case {
    const char* text;
    bool ok;
    std::optional<std::string> title;
    double created_at;
    std::optional<std::string> score;
  };
  const Case cases[] = {
      {"{\"Title\": null, \"CreatedAt\": 1700000000.25}", true, std::nullopt, 1700000000.25,
       std::nullopt},
      {"{\"CreatedAt\": 1700000000.25}", true, std::nullopt, 1700000000.25, std::nullopt},
      {"{\"Title\": \"Benchmark on 3 Mar 2026 09:05\", \"CreatedAt\": 1772528700.25, \"Score\": "
       "\"1520\"}",
       true, "Benchmark on 3 Mar 2026 09:05", 1772528700.25, "1520"},
      {"{\"CreatedAt\": 17, \"Title\": \"x\\u0000y\"}", true, std::string("x\0y", 3), 17.0,
       std::nullopt},
      {"{\"Title\": \"t\"}", false, std::nullopt, 0, std::nullopt},
      {"{\"CreatedAt\": \"1700000000\"}", false, std::nullopt, 0, std::nullopt},
      {"[1700000000]", false, std::nullopt, 0, std::nullopt},
      {"", false, std::nullopt, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<ResultRecord> record = parse_result_record(c.text);
    ASSERT_EQ(record.has_value(), c.ok) << c.text;
    if (!record)
      continue;
    EXPECT_EQ(record->title, c.title) << c.text;
    EXPECT_EQ(record->created_at, c.created_at) << c.text;
    EXPECT_EQ(record->score, c.score) << c.text;
    // Written again, it reads back the same.
    const std::optional<ResultRecord> again = parse_result_record(result_record_json(*record));
    ASSERT_TRUE(again) << c.text;
    EXPECT_EQ(again->title, c.title) << c.text;
    EXPECT_EQ(again->created_at, c.created_at) << c.text;
    EXPECT_EQ(again->score, c.score) << c.text;
  }
}

TEST(ResultRecordTest, ABenchmarkRecordIsTitledByItsSecond) {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 3;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 59;
  local.tm_isdst = -1;
  const double created_at = static_cast<double>(std::mktime(&local)) + 0.75;
  const ResultRecord record = benchmark_record(created_at, 1520);
  EXPECT_EQ(record.title, "Benchmark on 3 Mar 2026 09:05");
  EXPECT_EQ(record.created_at, created_at);
  EXPECT_EQ(record.score, "1520");
}

// The store's list, or one line naming why it failed.
std::vector<std::string> listed(const ResultStore& store) {
  base::StatusOr<std::vector<std::string>> names = store.list();
  return names.ok() ? std::move(*names)
                    : std::vector<std::string>{"list failed: " + names.status().message()};
}

class ResultStoreTest : public testing::Test {
 protected:
  test::ScopedTempDir temp_{"result-store"};
  const fs::path folder_ = temp_.path();
  const ResultStore store_{folder_.string()};
};

TEST_F(ResultStoreTest, ALifeFromSaveToRemove) {
  const ResultRecord record{
      .title = "Benchmark on 3 Mar 2026 09:05", .created_at = 1772528700.25, .score = "1520"};
  const base::StatusOr<std::string> name = store_.save_new("Box", "{\"v\": 1}", record);
  ASSERT_TRUE(name.ok()) << name.status().message();
  EXPECT_EQ(*name, "Box");
  const base::StatusOr<std::string> second =
      store_.save_new("Box", "{\"v\": 2}", endurance_record(5));
  ASSERT_TRUE(second.ok()) << second.status().message();
  EXPECT_EQ(*second, "Box (2)");
  // "Box.cv3i" sorts after "Box (2).cv3i" (a blank before a dot), so first.
  EXPECT_EQ(listed(store_), (std::vector<std::string>{"Box", "Box (2)"}));

  base::Status status = store_.rename("Box", "Renamed");
  ASSERT_TRUE(status.ok()) << status.message();
  base::StatusOr<StoredResult> read = store_.read("Box");
  ASSERT_TRUE(read.ok()) << read.status().message();
  EXPECT_EQ(read->record.title, "Renamed");
  EXPECT_EQ(read->record.created_at, 1772528700.25);
  EXPECT_EQ(read->record.score, "1520");
  EXPECT_EQ(read->document_json, "{\"v\": 1}");

  // update keeps the record as it is now.
  status = store_.update("Box", "{\"v\": 3}");
  ASSERT_TRUE(status.ok()) << status.message();
  read = store_.read("Box");
  ASSERT_TRUE(read.ok()) << read.status().message();
  EXPECT_EQ(read->record.title, "Renamed");
  EXPECT_EQ(read->document_json, "{\"v\": 3}");

  status = store_.overwrite("Box (2)", "{\"v\": 4}",
                            ResultRecord{.title = "T", .created_at = 6, .score = std::nullopt});
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(asset_test::read_file(folder_ / "Box (2).cv3i"),
            "{\"Title\": \"T\", \"CreatedAt\": 6.0}");

  status = store_.remove("Box");
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_FALSE(fs::exists(folder_ / "Box.cv3"));
  EXPECT_FALSE(fs::exists(folder_ / "Box.cv3i"));
  EXPECT_EQ(listed(store_), (std::vector<std::string>{"Box (2)"}));
}

// A result that is gone is never written again by an update or a rename.
TEST_F(ResultStoreTest, UpdateAndRenameOfAGoneResultWriteNothing) {
  const base::StatusOr<std::string> name = store_.save_new("gone", "{}", endurance_record(1));
  ASSERT_TRUE(name.ok()) << name.status().message();
  const base::Status removed = store_.remove(*name);
  ASSERT_TRUE(removed.ok()) << removed.message();
  const base::Status updated = store_.update(*name, "{\"v\": 1}");
  EXPECT_FALSE(updated.ok());
  EXPECT_EQ(updated.message(), "the result gone is gone");
  const base::Status renamed = store_.rename(*name, "new");
  EXPECT_FALSE(renamed.ok());
  EXPECT_EQ(renamed.message(), "the result gone is gone");
  EXPECT_TRUE(fs::is_empty(folder_));
}

// A folder that cannot be read fails the list and says why; removing a pair
// whose files cannot go names the file left.
TEST_F(ResultStoreTest, FailuresOfListAndRemoveAreNamed) {
  const ResultStore missing((folder_ / "none").string());
  const base::StatusOr<std::vector<std::string>> names = missing.list();
  ASSERT_FALSE(names.ok());
  EXPECT_EQ(names.status().message(),
            "cannot list " + (folder_ / "none").string() + ": No such file or directory");

  // A non-empty folder named like the data file cannot be removed.
  fs::create_directories(folder_ / "stuck.cv3" / "inside");
  std::ofstream(folder_ / "stuck.cv3i") << result_record_json(endurance_record(1));
  const base::Status removed = store_.remove("stuck");
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.message().rfind("cannot remove " + (folder_ / "stuck.cv3").string() + ": ", 0),
            0u)
      << removed.message();
  EXPECT_FALSE(fs::exists(folder_ / "stuck.cv3i"));
}

// A record or data file that is not a regular file, or is larger than its
// kind ever is, is refused before a byte is read, naming the file and what it
// is: a FIFO would block the reader, /dev/zero would never end.
TEST_F(ResultStoreTest, FilesThatAreNotOursAreRefusedAtOnce) {
  const std::string record = (folder_ / "odd.cv3i").string();
  const std::string data = (folder_ / "odd.cv3").string();
  const struct {
    const char* name;
    std::function<void(const std::string&, size_t)> make;
    const char* said;
  } kCases[] = {
      {"FIFO", [](const std::string& path, size_t) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       "is a FIFO"},
      {"/dev/zero link",
       [](const std::string& path, size_t) { fs::create_symlink("/dev/zero", path); },
       "is not a regular file"},
      {"directory", [](const std::string& path, size_t) { fs::create_directories(path); },
       "is a directory"},
      {"oversized",
       [](const std::string& path, size_t cap) {
         std::ofstream(path) << "{}";
         fs::resize_file(path, cap + 1);
       },
       nullptr},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    fs::remove_all(record);
    fs::remove_all(data);
    row.make(record, kMaxResultRecordBytes);
    std::ofstream(data) << "{}";
    EXPECT_EQ(store_.read_record("odd").status().message(),
              record + " " + (row.said ? row.said : "is larger than 64 KiB"));
    EXPECT_EQ(store_.read("odd").status().message(),
              record + " " + (row.said ? row.said : "is larger than 64 KiB"));

    fs::remove_all(record);
    fs::remove_all(data);
    std::ofstream(record) << result_record_json(endurance_record(5));
    row.make(data, kMaxResultFileBytes);
    EXPECT_TRUE(store_.read_record("odd").ok());
    const base::StatusOr<StoredResult> read = store_.read("odd");
    EXPECT_FALSE(read.ok());
    EXPECT_EQ(read.status().message(),
              data + " " + (row.said ? row.said : "is larger than 64 MiB"));
  }
}

TEST_F(ResultStoreTest, NamesComeOnlyFromThisFolder) {
  EXPECT_EQ(store_.name_of((folder_ / "a b.cv3i").string()), "a b");
  EXPECT_EQ(store_.name_of((folder_ / "a.cv3").string()), "");
  EXPECT_EQ(store_.name_of((folder_ / "x/a.cv3i").string()), "");
  EXPECT_EQ(store_.name_of("/elsewhere/a.cv3i"), "");
  EXPECT_EQ(store_.name_of((folder_ / ".cv3i").string()), "");
}

// Every save makes its folder and the one above again when they are gone,
// as a user tidying the data folder during a run leaves them.
TEST(ResultStoreFolderTest, EverySaveMakesAGoneFolderAgain) {
  test::ScopedTempDir temp("store-gone-folder");
  const fs::path root = temp.path() / "root";
  const ResultStore store(root.string(), ResultKind::kProcessor);
  const ResultRecord record{.title = "T", .created_at = 6, .score = "1"};
  const struct {
    const char* operation;
    std::function<bool(std::string* name, std::string* error)> save;
  } kCases[] = {
      {"save_new",
       [&](std::string* name, std::string* error) {
         base::StatusOr<std::string> saved = store.save_new("new", "{\"v\": 1}", record);
         *name = saved.ok() ? *saved : std::string();
         *error = saved.status().message();
         return saved.ok();
       }},
      {"overwrite",
       [&](std::string* name, std::string* error) {
         *name = "over";
         const base::Status saved = store.overwrite("over", "{\"v\": 1}", record);
         *error = saved.message();
         return saved.ok();
       }},
      {"a growing result's later save",
       [&](std::string* name, std::string* error) {
         GrowingResult growing(store, "grow", record);
         if (!growing.save("{\"v\": 0}", error))
           return false;
         fs::remove_all(root);
         *name = growing.name();
         return growing.save("{\"v\": 1}", error);
       }},
  };
  for (const auto& row : kCases) {
    fs::remove_all(root);
    std::string name;
    std::string error;
    ASSERT_TRUE(row.save(&name, &error)) << row.operation << ": " << error;
    EXPECT_EQ(listed(store), std::vector<std::string>{name}) << row.operation;
    const base::StatusOr<StoredResult> read = store.read(name);
    ASSERT_TRUE(read.ok()) << row.operation << ": " << read.status().message();
    EXPECT_EQ(read->document_json, "{\"v\": 1}") << row.operation;
    EXPECT_EQ(read->record.title, "T") << row.operation;
  }
}

// Only a folder that cannot be made fails a save, and the message names it
// (not a temporary file): here a plain file stands where the root should be.
TEST(ResultStoreFolderTest, AFolderThatCannotBeMadeIsNamed) {
  test::ScopedTempDir temp("store-no-folder");
  const fs::path root = temp.path() / "root";
  const ResultStore store(root.string(), ResultKind::kThermal);
  GrowingResult growing(store, "grow", endurance_record(1));
  std::string error;
  ASSERT_TRUE(growing.save("{}", &error)) << error;
  fs::remove_all(root);
  std::ofstream(root) << "in the way";
  const std::string said =
      "cannot create " + root.string() + "/Thermal Benchmarks: Not a directory";
  const base::StatusOr<std::string> saved = store.save_new("new", "{}", endurance_record(1));
  EXPECT_FALSE(saved.ok());
  EXPECT_EQ(saved.status().message(), said);
  const base::Status overwritten = store.overwrite("over", "{}", endurance_record(1));
  EXPECT_FALSE(overwritten.ok());
  EXPECT_EQ(overwritten.message(), said);
  EXPECT_FALSE(growing.save("{}", &error));
  EXPECT_EQ(error, said);
  EXPECT_EQ(asset_test::read_file(root), "in the way");
}

// The id of a process that has ended and been waited for.
int64_t gone_process_id() {
  const pid_t child = fork();
  if (child == 0)
    _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

// 3 Mar 2026 09:05:59.75, local time.
std::chrono::system_clock::time_point known_moment() {
  std::tm local{};
  local.tm_year = 2026 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 3;
  local.tm_hour = 9;
  local.tm_min = 5;
  local.tm_sec = 59;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&local)) +
         std::chrono::milliseconds(750);
}

class ResultStoreTidyTest : public ResultStoreTest {
 protected:
  // What a process killed while saving leaves, and what must stay.
  void lay_out_leftovers() {
    const std::string gone = std::to_string(gone_process_id());
    const std::string alive = std::to_string(getpid());
    for (const std::string& name : {"a.cv3.tmp." + gone + ".0", "a.cv3i.tmp." + gone + ".1",
                                    ".write-check.tmp." + gone + ".2", "b.cv3.tmp." + alive + ".0",
                                    "notes.tmp." + gone + ".0"}) {
      std::ofstream(folder_ / name) << "partial";
    }
    fs::create_directory(folder_ / ("folder.cv3.tmp." + gone + ".3"));
    const std::string benchmark = asset_test::read_file(fixture_data_path("benchmark.cv3"));
    asset_test::write_file((folder_ / "Orphan.cv3").string(), benchmark);
    asset_test::write_file((folder_ / "1700000000.cv3").string(),
                           asset_test::read_file(fixture_data_path("thermal.cv3")));
    asset_test::write_file((folder_ / "Damaged.cv3").string(),
                           benchmark.substr(0, benchmark.size() / 2));
    asset_test::write_file((folder_ / "Stress.cv3").string(),
                           asset_test::read_file(fixture_data_path("stress.cv3")));
    asset_test::write_file((folder_ / "Kept.cv3").string(), benchmark);
    asset_test::write_file((folder_ / "Kept.cv3i").string(), "{\"CreatedAt\": 1}");
    for (const char* name : {"Orphan.cv3", "1700000000.cv3"})
      fs::last_write_time(folder_ / name, std::chrono::file_clock::from_sys(known_moment()));
    gone_temporaries_ = {"a.cv3.tmp." + gone + ".0", "a.cv3i.tmp." + gone + ".1",
                         ".write-check.tmp." + gone + ".2"};
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<std::string> gone_temporaries_;
};

// Temporary files of gone processes go (of running ones and of other
// programs stay); a whole data file without its record gets the record a
// new save would have written, created when the data file was last written,
// with the document's own score; a damaged one is left alone.
TEST_F(ResultStoreTidyTest, ClearsWhatAKilledSaveLeft) {
  lay_out_leftovers();
  const std::vector<std::string> before = files();
  store_.tidy();
  std::vector<std::string> expected;
  for (const std::string& name : before) {
    if (std::find(gone_temporaries_.begin(), gone_temporaries_.end(), name) ==
        gone_temporaries_.end())
      expected.push_back(name);
  }
  expected.push_back("1700000000.cv3i");
  expected.push_back("Orphan.cv3i");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files(), expected);

  const double moment = std::chrono::duration<double>(known_moment().time_since_epoch()).count();
  // The benchmark fixture's single-core score is 4333.
  EXPECT_EQ(asset_test::read_file(folder_ / "Orphan.cv3i"),
            result_record_json(ResultRecord{
                .title = "Benchmark on 3 Mar 2026 09:05", .created_at = moment, .score = "4333"}));
  EXPECT_EQ(asset_test::read_file(folder_ / "1700000000.cv3i"),
            result_record_json(endurance_record(moment)));
  EXPECT_EQ(asset_test::read_file(folder_ / "Kept.cv3i"), "{\"CreatedAt\": 1}");
  EXPECT_EQ(listed(store_), (std::vector<std::string>{"Orphan", "Kept", "1700000000"}));

  // Once is enough: the next tidying finds nothing to do.
  store_.tidy();
  EXPECT_EQ(files(), expected);
}

// A save tidies its folder first.
TEST_F(ResultStoreTidyTest, ASaveTidiesFirst) {
  lay_out_leftovers();
  const base::StatusOr<std::string> name = store_.save_new("New", "{}", endurance_record(1));
  ASSERT_TRUE(name.ok()) << name.status().message();
  for (const std::string& gone : gone_temporaries_)
    EXPECT_FALSE(fs::exists(folder_ / gone)) << gone;
  EXPECT_TRUE(fs::exists(folder_ / "Orphan.cv3i"));
  EXPECT_FALSE(fs::exists(folder_ / "Damaged.cv3i"));
}

// While a save is under way (it holds the folder), a data file may lack its
// record for a moment: it is left alone until the save is over.
TEST_F(ResultStoreTidyTest, AnOrphanWaitsWhileASaveIsUnderWay) {
  lay_out_leftovers();
  {
    const platform::FolderLock saving(folder_.string(), platform::FolderLock::Mode::kShared);
    store_.tidy();
    EXPECT_FALSE(fs::exists(folder_ / "Orphan.cv3i"));
    for (const std::string& gone : gone_temporaries_)
      EXPECT_FALSE(fs::exists(folder_ / gone)) << gone;
  }
  store_.tidy();
  EXPECT_TRUE(fs::exists(folder_ / "Orphan.cv3i"));
}

TEST(ResultStoreKindTest, EachKindHasItsFolder) {
  EXPECT_EQ(ResultStore("/r", ResultKind::kProcessor).folder(), "/r/Processor Benchmarks");
  EXPECT_EQ(ResultStore("/r", ResultKind::kBattery).folder(), "/r/Battery Benchmarks");
  EXPECT_EQ(ResultStore("/r", ResultKind::kThermal).folder(), "/r/Thermal Benchmarks");
}

class GrowingResultTest : public testing::Test {
 protected:
  test::ScopedTempDir temp_{"growing-result"};
  const fs::path folder_ = temp_.path();
};

// The first save claims a name of its own, beside an older result of the
// same second; later saves replace that pair's data and nothing else.
TEST_F(GrowingResultTest, FirstSaveClaimsANameLaterSavesReplaceIt) {
  std::ofstream(folder_ / "1700000000.cv3") << "older";
  std::ofstream(folder_ / "1700000000.cv3i") << "older record";
  GrowingResult result(ResultStore(folder_.string()), "1700000000",
                       endurance_record(1700000000.25));
  result.submit("one report");
  result.finish();
  EXPECT_EQ(result.take_error(), "");
  EXPECT_EQ(result.paths().data_path, (folder_ / "1700000000 (2).cv3").string());
  EXPECT_EQ(asset_test::read_file(folder_ / "1700000000 (2).cv3"), "one report");
  EXPECT_EQ(asset_test::read_file(folder_ / "1700000000 (2).cv3i"),
            "{\"Title\": null, \"CreatedAt\": 1700000000.25}");
  std::string error;
  ASSERT_TRUE(result.save("two reports", &error)) << error;
  EXPECT_EQ(asset_test::read_file(folder_ / "1700000000 (2).cv3"), "two reports");
  EXPECT_EQ(asset_test::read_file(folder_ / "1700000000.cv3"), "older");
  EXPECT_EQ(asset_test::read_file(folder_ / "1700000000.cv3i"), "older record");
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_))
    ++files;
  EXPECT_EQ(files, 4u);  // no temporary file left
}

// Snapshots are written in order by the one writer; the last one submitted
// is what the file holds once the writer has finished.
TEST_F(GrowingResultTest, SnapshotsEndWithTheLastOne) {
  GrowingResult result(ResultStore(folder_.string()), "run", ResultRecord{});
  for (int i = 1; i <= 200; ++i)
    result.submit("snapshot " + std::to_string(i));
  result.finish();
  EXPECT_EQ(asset_test::read_file(folder_ / "run.cv3"), "snapshot 200");
  EXPECT_FALSE(fs::exists(folder_ / "run (2).cv3"));
}

// A failed background save is told once and tried again with the next
// snapshot.
TEST_F(GrowingResultTest, AFailedSaveIsToldAndTriedAgain) {
  int calls = 0;
  const NewFileWriter fails_once = [&calls](const std::string& path, std::string_view data,
                                            std::string* error) {
    if (++calls == 1) {
      *error = "write " + path + ": No space left on device";
      return platform::NewFileResult::kFailed;
    }
    return platform::write_new_file(path, data, error);
  };
  GrowingResult result(ResultStore(folder_.string(), fails_once), "run", ResultRecord{});
  result.submit("first");
  result.finish();
  EXPECT_NE(result.take_error().find("No space left on device"), std::string::npos);
  EXPECT_EQ(result.take_error(), "");
  EXPECT_FALSE(fs::exists(folder_ / "run.cv3"));
  std::string error;
  ASSERT_TRUE(result.save("final", &error)) << error;
  EXPECT_EQ(asset_test::read_file(folder_ / "run.cv3"), "final");
}

// A terminating signal sent to the process while the command holds them
// back waits for the final save: the writer thread never takes it.
TEST_F(GrowingResultTest, TheWriterThreadTakesNoTerminatingSignal) {
  GrowingResult result(ResultStore(folder_.string()), "run", ResultRecord{});
  result.submit("first");
  platform::DeferredSignals hold;
  kill(getpid(), SIGTERM);  // to the process, not to this thread
  result.finish();
  std::string error;
  ASSERT_TRUE(result.save("final", &error)) << error;
  EXPECT_EQ(hold.take_pending(), SIGTERM);
  EXPECT_EQ(asset_test::read_file(folder_ / "run.cv3"), "final");
}

}  // namespace
