#include "app/controllers/history_view_controller.h"

#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/ref_ptr.h"
#include "corvalane/document/result_files.h"
#include "support/scoped_environment.h"
#include "support/scoped_temp_dir.h"

namespace app {
namespace {

using test::ScopedEnvironment;
using test::ScopedTempDir;

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A saved battery result with a real document, made the way a run saves it.
void save_battery_result(const fs::path& folder,
                         double created_at,
                         std::optional<std::string> title) {
  char name[64];
  std::snprintf(name, sizeof(name), "%0.0f.cv3i", created_at);
  std::unique_ptr<VXBatteryDocument> result =
      VXBatteryDocument::from_file((folder / name).string());
  result->set_created_at(created_at);
  result->set_title(std::move(title));
  RefPtr<Document> document = adopt_ref(Document::create_by_type(kBatteryDocument));
  result->set_document(document.get());
  std::string error;
  ASSERT_TRUE(result->save(VXDocument::SaveOperation::kForOverwriting, &error)) << error;
}

class HistoryTest : public testing::Test {
 protected:
  HistoryTest() : root_("history"), tz_("TZ", "UTC") {
    tzset();
    for (const char* kind :
         {kProcessorResultsFolder, kBatteryResultsFolder, kThermalResultsFolder}) {
      fs::create_directories(root_.path() / kind);
    }
    battery_ = root_.path() / kBatteryResultsFolder;
  }
  ~HistoryTest() override { tzset(); }

  ScopedTempDir root_;
  ScopedEnvironment tz_;
  fs::path battery_;
};

TEST(HistoryNamesTest, KeepsRecordsNewestFirst) {
  std::vector<std::string> names = {"1700000000.cv3i", "1700000000.cv3", "notes.txt",
                                    "1700000100.cv3i", "OLD.CV3I",       ".cv3i",
                                    "b.cv3i",          "A.cv3i"};
  EXPECT_EQ(history_record_names(names),
            (std::vector<std::string>{"b.cv3i", "A.cv3i", "1700000100.cv3i", "1700000000.cv3i"}));
}

TEST_F(HistoryTest, ListsTheChosenKindNewestFirst) {
  save_battery_result(battery_, 1700000000.0, std::nullopt);
  save_battery_result(battery_, 1700000100.0, std::string("Evening run"));
  save_battery_result(root_.path() / kThermalResultsFolder, 1700000200.0, std::nullopt);
  write_file(battery_ / "stray.CV3I", "{}");

  VXHistoryViewController history(root_.path().string());
  history.will_appear();
  EXPECT_EQ(history.row_count(), 0u);  // no processor results
  EXPECT_FALSE(history.list_visible());

  history.select_segment(1);
  ASSERT_EQ(history.row_count(), 2u);
  EXPECT_TRUE(history.list_visible());
  HistoryRow first = history.row(0);
  EXPECT_EQ(first.path, (battery_ / "1700000100.cv3i").string());
  EXPECT_EQ(first.title, "Evening run");
  EXPECT_EQ(first.timestamp, "14 Nov 2023 22:15");
  EXPECT_EQ(first.icon, "batteryArchiveIcon");
  HistoryRow second = history.row(1);
  EXPECT_EQ(second.title, "Benchmark Result");

  EXPECT_EQ(VXHistoryViewController::segment_titles(),
            (std::vector<std::string>{"Processor", "Battery"}));
  // Thermal results are never listed, and no other index lists anything;
  // the visibility stays as it was.
  for (int index : {2, 7, -1}) {
    history.select_segment(index);
    EXPECT_EQ(history.row_count(), 0u) << "segment " << index;
    EXPECT_TRUE(history.list_visible()) << "segment " << index;
  }
}

// A title of blanks only is kept as typed, and listed as one without a
// title is.
TEST_F(HistoryTest, ABlankTitleIsListedAsBenchmarkResult) {
  const struct {
    std::optional<std::string> title;
    std::string listed;
  } kCases[] = {
      {std::nullopt, "Benchmark Result"},
      {std::string(""), "Benchmark Result"},
      {std::string("   "), "Benchmark Result"},
      {std::string(" \t\n\xC2\xA0\xE3\x80\x80"), "Benchmark Result"},  // NBSP, ideographic
      {std::string(" x "), " x "},
      {std::string("\xE2\x80\xAE"), "\xE2\x80\xAE"},  // an override is not blank
  };
  double created_at = 1700000000.0;
  for (const auto& row : kCases)
    save_battery_result(battery_, created_at++, row.title);
  VXHistoryViewController history(root_.path().string());
  history.will_appear();
  history.select_segment(1);
  ASSERT_EQ(history.row_count(), std::size(kCases));
  // Newest first.
  for (size_t i = 0; i < std::size(kCases); ++i)
    EXPECT_EQ(history.row(std::size(kCases) - 1 - i).title, kCases[i].listed) << i;
}

TEST_F(HistoryTest, AnUnreadableRowOpensNothing) {
  write_file(battery_ / "1700000300.cv3i",
             R"({"Title": "Lost", "CreatedAt": 1700000300})");  // no data file
  write_file(battery_ / "1700000200.cv3i", R"({"Title": "Broken", "CreatedAt": 1700000200})");
  write_file(battery_ / "1700000200.cv3", "not json");
  save_battery_result(battery_, 1700000100.0, std::nullopt);

  VXHistoryViewController history(root_.path().string());
  int opened = 0;
  bool compare = true;
  history.set_open_handler([&](std::shared_ptr<VXDocument> document, bool compare_enabled) {
    ++opened;
    compare = compare_enabled;
    EXPECT_TRUE(document && document->document());
  });
  history.select_segment(1);
  ASSERT_EQ(history.row_count(), 3u);
  HistoryRow lost = history.row(0);
  EXPECT_FALSE(lost.readable);
  EXPECT_EQ(lost.title, "Benchmark Result");
  EXPECT_EQ(lost.timestamp, "");
  EXPECT_FALSE(history.open_row(0));
  EXPECT_FALSE(history.open_row(1));
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(history.open_row(2));
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(compare);
  EXPECT_FALSE(history.open_row(3));
}

// Records that are no files of ours are listed as unreadable at once: a
// FIFO would block the application's loop, /dev/zero would fill its memory.
TEST_F(HistoryTest, RecordsThatAreNoFilesOfOursListAsUnreadable) {
  save_battery_result(battery_, 1700000100.0, std::string("Good"));
  ASSERT_EQ(::mkfifo((battery_ / "1700000200.cv3i").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", battery_ / "1700000300.cv3i");
  fs::create_directories(battery_ / "1700000400.cv3i");
  write_file(battery_ / "1700000500.cv3i", R"({"Title": "Huge", "CreatedAt": 1700000500})");
  fs::resize_file(battery_ / "1700000500.cv3i", kMaxResultRecordBytes + 1);
  for (const char* data : {"1700000200.cv3", "1700000300.cv3", "1700000400.cv3", "1700000500.cv3"})
    write_file(battery_ / data, "{}");

  VXHistoryViewController history(root_.path().string());
  int opened = 0;
  history.set_open_handler([&](std::shared_ptr<VXDocument>, bool) { ++opened; });
  history.select_segment(1);
  ASSERT_EQ(history.row_count(), 5u);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const HistoryRow row = history.row(i);
    EXPECT_FALSE(row.readable);
    EXPECT_EQ(row.title, "Benchmark Result");
    EXPECT_FALSE(history.open_row(i));
  }
  EXPECT_EQ(history.row(4).title, "Good");
  EXPECT_TRUE(history.open_row(4));
  EXPECT_EQ(opened, 1);
}

// Listing reads records only: a data file, however large or odd, is read
// when its row is opened, and refused then.
TEST_F(HistoryTest, ListingNeverReadsTheDataFiles) {
  write_file(battery_ / "1700000100.cv3i", R"({"Title": "Large", "CreatedAt": 1700000100})");
  write_file(battery_ / "1700000100.cv3", "{}");
  fs::resize_file(battery_ / "1700000100.cv3", kMaxResultFileBytes + 1);
  write_file(battery_ / "1700000200.cv3i", R"({"Title": "Pipe", "CreatedAt": 1700000200})");
  ASSERT_EQ(::mkfifo((battery_ / "1700000200.cv3").c_str(), 0600), 0);

  VXHistoryViewController history(root_.path().string());
  int opened = 0;
  history.set_open_handler([&](std::shared_ptr<VXDocument>, bool) { ++opened; });
  history.select_segment(1);
  ASSERT_EQ(history.row_count(), 2u);
  const HistoryRow pipe = history.row(0);
  const HistoryRow large = history.row(1);
  EXPECT_EQ(pipe.title, "Pipe");
  EXPECT_TRUE(pipe.readable);
  EXPECT_EQ(large.title, "Large");
  EXPECT_TRUE(large.readable);
  EXPECT_EQ(large.timestamp, "14 Nov 2023 22:15");
  EXPECT_FALSE(history.open_row(0));
  EXPECT_FALSE(history.open_row(1));
  EXPECT_EQ(opened, 0);
}

TEST_F(HistoryTest, DeletingRemovesBothFilesAndClosesTheShownResult) {
  save_battery_result(battery_, 1700000000.0, std::nullopt);
  save_battery_result(battery_, 1700000100.0, std::nullopt);
  // The viewer shows a result made by a run: its path is spelled another
  // way than the list's (through a link and a "."), but names the same file.
  fs::create_directory_symlink(
      root_.path(), root_.path().parent_path() / (root_.path().filename().string() + "-link"));
  std::string shown = (root_.path().parent_path() / (root_.path().filename().string() + "-link") /
                       kBatteryResultsFolder / "." / "1700000100.cv3i")
                          .string();
  VXHistoryViewController history(root_.path().string());
  history.set_visible_document_source([&] { return shown; });
  int closed = 0;
  history.set_visible_document_deleted_handler([&] { ++closed; });
  history.select_segment(1);
  ASSERT_EQ(history.row_count(), 2u);
  EXPECT_TRUE(history.row(0).selected);
  EXPECT_FALSE(history.row(1).selected);

  ASSERT_TRUE(history.delete_row(0));
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(fs::exists(battery_ / "1700000100.cv3i"));
  EXPECT_FALSE(fs::exists(battery_ / "1700000100.cv3"));
  ASSERT_EQ(history.row_count(), 1u);
  ASSERT_TRUE(history.delete_row(0));
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(fs::exists(battery_ / "1700000000.cv3"));
  EXPECT_EQ(history.row_count(), 0u);
  EXPECT_FALSE(history.list_visible());
  EXPECT_TRUE(fs::is_empty(battery_));
  fs::remove(root_.path().parent_path() / (root_.path().filename().string() + "-link"));
}

SnapshotJson tap_for(const SnapshotJson& row) {
  return SnapshotJson::object({{"name", row["name"]}, {"created_at", row["created_at"]}});
}

// Taps name a result, never a row: two tabs deleting the same row, one
// delete sent twice, or a tab drawn before another tab's delete remove at
// most the result they show; a tap that names nothing current is refused
// and the list is drawn again.
TEST_F(HistoryTest, ATapActsOnlyOnTheResultItNames) {
  save_battery_result(battery_, 1700000000.0, std::nullopt);
  save_battery_result(battery_, 1700000100.0, std::nullopt);
  save_battery_result(battery_, 1700000200.0, std::nullopt);
  VXHistoryViewController tab_a(root_.path().string());
  VXHistoryViewController tab_b(root_.path().string());
  for (VXHistoryViewController* tab : {&tab_a, &tab_b})
    tab->select_segment(1);
  const SnapshotJson rows_a = tab_a.snapshot()["rows"];
  const SnapshotJson rows_b = tab_b.snapshot()["rows"];
  EXPECT_EQ(rows_a.items()[0]["name"].as_string(), "1700000200");
  EXPECT_EQ(rows_a.items()[0]["created_at"].as_number(), 1700000200.0);

  // Both tabs tap Delete on row 0, and tab A's tap comes twice.
  ASSERT_TRUE(tab_a.handle_action("delete", tap_for(rows_a.items()[0])));
  ASSERT_TRUE(tab_a.handle_action("delete", tap_for(rows_a.items()[0])));
  ASSERT_TRUE(tab_b.handle_action("delete", tap_for(rows_b.items()[0])));
  EXPECT_FALSE(fs::exists(battery_ / "1700000200.cv3i"));
  EXPECT_TRUE(fs::exists(battery_ / "1700000100.cv3i"));
  EXPECT_TRUE(fs::exists(battery_ / "1700000000.cv3i"));
  // Tab B's list is the folder's again: its stale row 1 is now row 0.
  ASSERT_EQ(tab_b.row_count(), 2u);
  EXPECT_EQ(tab_b.row(0).name, "1700000100");

  // A row number alone, a name never listed and a path are refused.
  const SnapshotJson refused[] = {
      SnapshotJson::object({{"row", 0.0}}),
      SnapshotJson::object({{"name", "1700000999"}, {"created_at", 1700000999.0}}),
      SnapshotJson::object(
          {{"name", "../Battery Benchmarks/1700000100"}, {"created_at", 1700000100.0}}),
      SnapshotJson::object({{"name", "1700000100"}}),
  };
  for (const SnapshotJson& args : refused) {
    ASSERT_TRUE(tab_b.handle_action("delete", args)) << args.dump();
    EXPECT_EQ(tab_b.row_count(), 2u) << args.dump();
  }
  EXPECT_TRUE(fs::exists(battery_ / "1700000100.cv3i"));

  // The same name made again by another result is a different result: a
  // tap drawn before is refused.
  save_battery_result(battery_, 1700000100.0, std::nullopt);
  const std::string record = (battery_ / "1700000100.cv3i").string();
  write_file(record, R"({"Title": null, "CreatedAt": 1700000100.5})");
  int opened = 0;
  tab_b.set_open_handler([&](std::shared_ptr<VXDocument>, bool) { ++opened; });
  ASSERT_TRUE(tab_b.handle_action("open", tap_for(rows_b.items()[1])));
  ASSERT_TRUE(tab_b.handle_action("delete", tap_for(rows_b.items()[1])));
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(fs::exists(record));
  // Drawn anew, it opens and deletes.
  const SnapshotJson fresh = tab_b.snapshot()["rows"];
  ASSERT_TRUE(tab_b.handle_action("open", tap_for(fresh.items()[0])));
  EXPECT_EQ(opened, 1);
  ASSERT_TRUE(tab_b.handle_action("delete", tap_for(fresh.items()[0])));
  EXPECT_FALSE(fs::exists(record));
  EXPECT_EQ(tab_b.row_count(), 1u);
}

// The list is read when the screen loads and when the kind changes: a
// result saved meanwhile waits, so no row moves under a tap; a title
// changed meanwhile shows when the screen comes back.
TEST_F(HistoryTest, ReadsTheListOnlyWhenLoadedOrTheKindChanges) {
  save_battery_result(battery_, 1700000000.0, std::nullopt);
  save_battery_result(battery_, 1700000100.0, std::nullopt);
  VXHistoryViewController history(root_.path().string());
  history.select_segment(1);
  const SnapshotJson drawn = history.snapshot()["rows"];
  ASSERT_EQ(drawn.items().size(), 2u);
  // Another tab's run saves a newer result and the viewer renames one.
  save_battery_result(battery_, 1700000200.0, std::nullopt);
  save_battery_result(battery_, 1700000000.0, std::string("Renamed"));
  history.will_appear();
  ASSERT_EQ(history.row_count(), 2u);
  EXPECT_EQ(history.row(0).name, "1700000100");
  EXPECT_EQ(history.row(1).title, "Renamed");

  // A delete confirmed now removes the result its row named, not the one
  // a reread list would have put there.
  ASSERT_TRUE(history.handle_action("delete", tap_for(drawn.items()[0])));
  EXPECT_FALSE(fs::exists(battery_ / "1700000100.cv3i"));
  EXPECT_TRUE(fs::exists(battery_ / "1700000200.cv3i"));
  ASSERT_EQ(history.row_count(), 1u);
  EXPECT_EQ(history.row(0).name, "1700000000");

  history.select_segment(1);
  ASSERT_EQ(history.row_count(), 2u);
  EXPECT_EQ(history.row(0).name, "1700000200");
}

// Damaged results are listed, a tap says why they cannot be read, and
// Delete removes their files by name. Times that are no date (before 1970,
// after 9999) show as "unknown time", and such results open and delete.
TEST_F(HistoryTest, DamagedAndUndatedResultsOpenToSayWhyAndDelete) {
  struct Case {
    const char* name;
    const char* record;  // null: a directory
    const char* data;    // null: none
    bool listed_readable;
    const char* timestamp;
    const char* problem;  // what the tap says; null: it opens
  };
  const std::string valid_data = read_text_file(std::string(CORVALANE_SOURCE_DIR) +
                                                "/tests/corvalane/document/data/battery.cv3");
  const Case cases[] = {
      {"1700000001", "not json", "{}", false, "", "is not a result record"},
      {"1700000002", "", "{}", false, "", "is not a result record"},
      {"1700000003", nullptr, "{}", false, "", "irectory"},
      {"1700000004", R"({"Title": "No data", "CreatedAt": 1700000004})", nullptr, false, "",
       "1700000004.cv3"},
      {"1700000005", R"({"Title": "Cut", "CreatedAt": 1700000005})", "{\"type\": 4, \"resu", true,
       "14 Nov 2023 22:13", "does not hold a whole result"},
      {"1700000006", R"({"Title": "Before", "CreatedAt": -1})", "", true, "unknown time", nullptr},
      {"1700000007", R"({"Title": "After", "CreatedAt": 253402300800})", "", true, "unknown time",
       nullptr},
      {"1700000008", R"({"Title": "Huge", "CreatedAt": -6.9e18})", "", true, "unknown time",
       nullptr},
  };
  for (const Case& c : cases) {
    const fs::path record = battery_ / (std::string(c.name) + ".cv3i");
    if (c.record) {
      write_file(record, c.record);
    } else {
      fs::create_directory(record);
    }
    if (c.data)
      write_file(battery_ / (std::string(c.name) + ".cv3"), *c.data ? c.data : valid_data);
  }
  VXHistoryViewController history(root_.path().string());
  std::vector<std::string> problems;
  history.set_unreadable_handler([&](const std::string& problem) { problems.push_back(problem); });
  int opened = 0;
  history.set_open_handler([&](std::shared_ptr<VXDocument>, bool) { ++opened; });
  history.select_segment(1);
  const size_t count = std::size(cases);
  ASSERT_EQ(history.row_count(), count);
  const SnapshotJson rows = history.snapshot()["rows"];
  for (size_t i = 0; i < count; ++i) {
    const Case& c = cases[count - 1 - i];  // newest first
    const HistoryRow row = history.row(i);
    SCOPED_TRACE(c.name);
    ASSERT_EQ(row.name, c.name);
    EXPECT_EQ(row.readable, c.listed_readable);
    EXPECT_EQ(row.timestamp, c.timestamp);
    if (!c.listed_readable) {
      EXPECT_EQ(row.title, "Benchmark Result");
    }
    // Only a date names a result; a row without one sends no time.
    EXPECT_EQ(rows.items()[i]["created_at"].is_null(),
              std::string(c.timestamp) == "unknown time" || !c.record ||
                  std::string(c.record).find("CreatedAt") == std::string::npos);

    problems.clear();
    const int opened_before = opened;
    EXPECT_EQ(history.handle_action("open", tap_for(rows.items()[i])), true);
    if (c.problem) {
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
      // The missing data file is named, not its record.
      if (std::string(c.problem).ends_with(".cv3")) {
        EXPECT_EQ(problems[0].find(".cv3i"), std::string::npos) << problems[0];
      }
      EXPECT_EQ(opened, opened_before);
    } else {
      EXPECT_TRUE(problems.empty());
      EXPECT_EQ(opened, opened_before + 1);
    }
  }
  // Deleted by name, the newest first, through the rows as drawn.
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(rows.items()[i]["name"].as_string());
    ASSERT_TRUE(history.handle_action("delete", tap_for(rows.items()[i])));
    EXPECT_EQ(history.row_count(), count - 1 - i);
  }
  EXPECT_TRUE(fs::is_empty(battery_));
}

}  // namespace
}  // namespace app
