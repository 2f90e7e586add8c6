/*
 * Tests the history list: first the pure history_record_names filter and order, then
 * VXHistoryViewController over a root folder with one subfolder per result kind. The fixture
 * builds that tree in a temp dir and sets TZ to UTC with tzset, so timestamps format the same on
 * any machine. Tests select a kind by segment and read rows for path, title, timestamp, icon,
 * readability and selection. They open and delete rows through handlers, and reread the folder
 * when the view comes back.
 */
#include "interface/controllers/history_view_controller.h"

#include <filesystem>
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
  // Binary mode, truncating any existing file; used for stray and broken records.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A saved battery result with a real document, made the way a run saves it.
void save_battery_result(const fs::path& folder, double created_at, std::optional<std::string> title) {
  char name[64];
  // The record is named by its creation time with no decimals, so 1700000100.0 gives
  // "1700000100.cv3i".
  std::snprintf(name, sizeof(name), "%0.0f.cv3i", created_at);
  std::unique_ptr<VXBatteryDocument> result = VXBatteryDocument::from_file((folder / name).string());
  result->set_created_at(created_at);
  result->set_title(std::move(title));
  // Attaches a battery-type document so the save also writes the data file next to the record, the
  // ".cv3" checked after deleting.
  RefPtr<Document> document = adopt_ref(Document::create_by_type(kBatteryDocument));
  result->set_document(document.get());
  std::string error;
  // Saving for overwriting lets a later call with the same time replace the record, as the refresh
  // test does to rename one.
  ASSERT_TRUE(result->save(VXDocument::SaveOperation::kForOverwriting, &error)) << error;
}

class HistoryTest : public testing::Test {
 protected:
  // ScopedEnvironment sets TZ to UTC, and tzset makes the C library read it before any timestamp
  // is formatted.
  HistoryTest() : root_("history"), tz_("TZ", "UTC") {
    tzset();
    for (const char* kind : {kProcessorResultsFolder, kBatteryResultsFolder, kThermalResultsFolder}) {
      fs::create_directories(root_.path() / kind);
    }
    battery_ = root_.path() / kBatteryResultsFolder;
  }
  ~HistoryTest() override { tzset(); }

  ScopedTempDir root_;
  ScopedEnvironment tz_;
  fs::path battery_;
};

// Only names ending in lowercase ".cv3i" with a nonempty stem are kept, so ".cv3", "notes.txt",
// "OLD.CV3I" and ".cv3i" go. The rest sort byte-wise descending: "b" (0x62) before "A" (0x41)
// before the digit names, larger time first.
TEST(HistoryNamesTest, KeepsRecordsNewestFirst) {
  std::vector<std::string> names = {"1700000000.cv3i", "1700000000.cv3", "notes.txt", "1700000100.cv3i",
                                    "OLD.CV3I",        ".cv3i",          "b.cv3i",    "A.cv3i"};
  EXPECT_EQ(history_record_names(names),
            (std::vector<std::string>{"b.cv3i", "A.cv3i", "1700000100.cv3i", "1700000000.cv3i"}));
}

TEST_F(HistoryTest, ListsTheChosenKindNewestFirst) {
  save_battery_result(battery_, 1700000000.0, std::nullopt);
  save_battery_result(battery_, 1700000100.0, std::string("Evening run"));
  save_battery_result(root_.path() / kThermalResultsFolder, 1700000200.0, std::nullopt);
  write_file(battery_ / "stray.CV3I", "{}");

  VXHistoryViewController history(root_.path().string());
  // Loading shows segment 0, the processor results, which is empty, so the list is hidden.
  history.view_did_load();
  EXPECT_EQ(history.row_count(), 0u);  // no processor results
  EXPECT_FALSE(history.list_visible());

  // Segment 1 is battery. "stray.CV3I" is left out for its upper-case extension, and the thermal
  // result lives in its own folder. A result with no title is shown as "Benchmark Result".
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

  history.select_segment(2);
  ASSERT_EQ(history.row_count(), 1u);
  EXPECT_EQ(history.row(0).icon, "thermalArchiveIcon");

  // No such kind: nothing listed; the visibility stays as it was.
  history.select_segment(7);
  EXPECT_EQ(history.row_count(), 0u);
  EXPECT_TRUE(history.list_visible());
}

TEST_F(HistoryTest, AnUnreadableRowOpensNothing) {
  // Three records, listed newest first: one with no data file, one whose data is not JSON, and one
  // saved properly.
  write_file(battery_ / "1700000300.cv3i", R"({"Title": "Lost", "CreatedAt": 1700000300})");  // no data file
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
  // Even with a title and time in its record, an unreadable row shows the default title and an
  // empty timestamp.
  EXPECT_FALSE(lost.readable);
  EXPECT_EQ(lost.title, "Benchmark Result");
  EXPECT_EQ(lost.timestamp, "");
  // Unreadable rows return false without calling the open handler. The readable one opens with
  // compare off, and an index past the last row returns false.
  EXPECT_FALSE(history.open_row(0));
  EXPECT_FALSE(history.open_row(1));
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(history.open_row(2));
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(compare);
  EXPECT_FALSE(history.open_row(3));
}

TEST_F(HistoryTest, DeletingRemovesBothFilesAndClosesTheShownResult) {
  save_battery_result(battery_, 1700000000.0, std::nullopt);
  save_battery_result(battery_, 1700000100.0, std::nullopt);
  // The viewer shows a result made by a run: its path is spelled another
  // way than the list's (through a link and a "."), but names the same file.
  fs::create_directory_symlink(root_.path(), root_.path().parent_path() / (root_.path().filename().string() + "-link"));
  std::string shown = (root_.path().parent_path() / (root_.path().filename().string() + "-link") /
                       kBatteryResultsFolder / "." / "1700000100.cv3i")
                          .string();
  VXHistoryViewController history(root_.path().string());
  history.set_visible_document_source([&] { return shown; });
  int closed = 0;
  history.set_visible_document_deleted_handler([&] { ++closed; });
  history.select_segment(1);
  ASSERT_EQ(history.row_count(), 2u);
  // The shown path goes through the link and a ".", yet the row for the same file is marked
  // selected, so paths are matched as files rather than as text.
  EXPECT_TRUE(history.row(0).selected);
  EXPECT_FALSE(history.row(1).selected);

  // Deleting the shown result removes both its files and calls the deleted handler once. Deleting
  // the other row later does not call it again.
  ASSERT_TRUE(history.delete_row(0));
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(fs::exists(battery_ / "1700000100.cv3i"));
  EXPECT_FALSE(fs::exists(battery_ / "1700000100.cv3"));
  ASSERT_EQ(history.row_count(), 1u);
  ASSERT_TRUE(history.delete_row(0));
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(fs::exists(battery_ / "1700000000.cv3"));
  EXPECT_EQ(history.row_count(), 0u);
  // After the last row goes, the list hides and the kind folder is left empty.
  EXPECT_FALSE(history.list_visible());
  EXPECT_TRUE(fs::is_empty(battery_));
  fs::remove(root_.path().parent_path() / (root_.path().filename().string() + "-link"));
}

TEST_F(HistoryTest, ReadsTheListAgainWhenItComesBack) {
  save_battery_result(battery_, 1700000000.0, std::nullopt);
  VXHistoryViewController history(root_.path().string());
  history.select_segment(1);
  EXPECT_EQ(history.row(0).title, "Benchmark Result");
  // Meanwhile a run saved a result and the viewer renamed the old one.
  save_battery_result(battery_, 1700000100.0, std::nullopt);
  save_battery_result(battery_, 1700000000.0, std::string("Renamed"));
  // view_will_appear reads the folder again: the new result becomes row 0 and the renamed old one
  // row 1.
  history.view_will_appear();
  ASSERT_EQ(history.row_count(), 2u);
  EXPECT_EQ(history.row(1).title, "Renamed");
}

}  // namespace
}  // namespace app
