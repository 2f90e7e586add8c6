/*
 * Tests the system information screen: its rows as arrays of styled runs built from metrics, its
 * table layout, and the flow from its menu to a benchmark run screen and on to a result viewer.
 * Metrics come from a service over a fixed map or, in one test, from a replaced global system
 * object read through a fake laptop's sysctl. The flow fixture wires a segue that builds a
 * recording run screen, so tests fire the run's completion handler themselves. While a run is
 * open, further starts are refused and at most one alert about it is shown.
 */
#include "app/controllers/system_information_view_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "app/app_delegate.h"
#include "app/application.h"
#include "app/controllers/document_view_controller.h"
#include "app/file_pair/vx_document.h"
#include "app/test_support.h"
#include "platform/sysctl.h"
#include "support/fake_machines.h"
#include "sysinfo/linux_system.h"

namespace app {
namespace {

// Builds a service whose lookup returns the map's value, or an empty string for any type not in
// it, so missing metrics give empty text here rather than "unknown".
std::unique_ptr<VXCorvalaneService> service(std::map<SystemMetricType, std::string> metrics) {
  // The map is captured by value, so the service keeps its own copy after this call returns.
  return std::make_unique<VXCorvalaneService>([metrics](SystemMetricType type) {
    const auto it = metrics.find(type);
    return it == metrics.end() ? std::string() : it->second;
  });
}

// One styled run as the screen reports it: its text and whether it is bold.
SnapshotJson run(const char* text, bool bold) {
  return SnapshotJson::object({{"text", text}, {"bold", bold}});
}

TEST(SystemInformationViewControllerTest, ModelRowForms) {
  VXSystemInformationViewController named(
      service({{SystemMetricType::model, "iPhone 6"}, {SystemMetricType::modelid, "iPhone7,2"}}));
  // Row 1 is the model: the name in bold, then the model id in parentheses, plain.
  EXPECT_EQ(named.system_information_text(1),
            SnapshotJson::array({run("iPhone 6", true), run(" (iPhone7,2)", false)}));
  VXSystemInformationViewController unnamed(
      service({{SystemMetricType::model, "iPhone9,9"}, {SystemMetricType::modelid, "iPhone9,9"}}));
  // When the name equals the id, only one bold run is shown.
  EXPECT_EQ(unnamed.system_information_text(1), SnapshotJson::array({run("iPhone9,9", true)}));
}

TEST(SystemInformationViewControllerTest, JoinedTexts) {
  VXSystemInformationViewController screen(
      service({{SystemMetricType::processor, "AMD EPYC"},
               {SystemMetricType::processorfrequency, "3.65 GHz"},
               {SystemMetricType::memory, "23.5 GB"},
               {SystemMetricType::os, "Debian 12"}}));
  // Row 3 joins processor and frequency with " @ ".
  EXPECT_EQ(screen.system_information_text(3),
            SnapshotJson::array({run("AMD EPYC @ 3.65 GHz", true)}));
  // The memory type is empty here, so the text ends in the blank.
  EXPECT_EQ(screen.system_information_text(4), SnapshotJson::array({run("23.5 GB ", true)}));
  // Row 2 is the operating system, shown as is.
  EXPECT_EQ(screen.system_information_text(2), SnapshotJson::array({run("Debian 12", true)}));
  VXSystemInformationViewController empty(service({}));
  // With no metrics the separator still appears, so the text is " @ " alone.
  EXPECT_EQ(empty.system_information_text(3), SnapshotJson::array({run(" @ ", true)}));
}

// The screen as the program makes it, on the metric cache: what the machine
// does not tell reads "unknown", as in every other form. The laptop's DMI
// names its model but not its memory type.
TEST(SystemInformationViewControllerTest, WhatTheMachineDoesNotTellIsUnknown) {
  // System objects are never deleted, as in the program; the replaced ones
  // stay reachable for the leak checker.
  static auto* retired = new std::vector<LinuxSystem*>;
  {
    // The override is in force only inside this block, while the replacement system object is
    // built over the fake laptop.
    platform::LinuxSysctl sysctl(fake_machines::laptop());
    platform::ScopedSysctlOverride scoped(&sysctl);
    retired->push_back(system_instance());
    initialize_system_instance(new LinuxSystem(fake_machines::laptop()));
  }
  // A default service reads its metrics from the global system object installed above.
  VXSystemInformationViewController screen(std::make_unique<VXCorvalaneService>());
  EXPECT_EQ(screen.system_information_text(1), SnapshotJson::array({run("Latitude 7490", true)}));
  EXPECT_EQ(screen.system_information_text(4), SnapshotJson::array({run("15.3 GB unknown", true)}));
  // The processor name already carries a clock, and the frequency metric is still appended after "
  // @ ".
  EXPECT_EQ(
      screen.system_information_text(3),
      SnapshotJson::array({run("Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz @ 1.90 GHz", true)}));
  // This machine again, as the other tests have it.
  retired->push_back(system_instance());
  initialize_system_instance(new LinuxSystem());
}

// Section 0 has one row; section 1 has six, with spacer cells around four info cells; section 2
// has three menu rows. A section past 2 has no rows, and a row past the end is null.
TEST(SystemInformationViewControllerTest, TableShape) {
  VXSystemInformationViewController screen(service({}));
  EXPECT_EQ(screen.number_of_sections(), 3);
  EXPECT_EQ(screen.number_of_rows_in_section(0), 1);
  EXPECT_EQ(screen.number_of_rows_in_section(1), 6);
  EXPECT_EQ(screen.number_of_rows_in_section(2), 3);
  EXPECT_EQ(screen.number_of_rows_in_section(3), 0);
  const char* cells[] = {"SystemInformationSpacerTopCell", "SystemInformationCell",
                         "SystemInformationCell",          "SystemInformationCell",
                         "SystemInformationCell",          "SystemInformationSpacerBottomCell"};
  for (int r = 0; r < 6; ++r)
    EXPECT_EQ(screen.row(1, r)["cell"].as_string(), cells[r]) << r;
  const char* titles[] = {"Run Processor Benchmark", "Run Battery Benchmark",
                          "Previous Benchmarks"};
  const char* icons[] = {"processorIconSmall", "batteryIconSmall", "folderIconSmall"};
  for (int r = 0; r < 3; ++r) {
    const SnapshotJson menu = screen.row(2, r);
    EXPECT_EQ(menu["title"].as_string(), titles[r]);
    EXPECT_EQ(menu["icon"].as_string(), icons[r]);
    // Only the first menu row shows a top separator; all three share one separator colour.
    EXPECT_EQ(menu["top_separator_visible"].as_bool(), r == 0);
    EXPECT_EQ(menu["separator_color"].as_string(), "rgb(194, 194, 194)");
  }
  // The processor row carries the accessibility identifier that UI lookups can use.
  EXPECT_EQ(screen.row(2, 0)["accessibility_identifier"].as_string(), "Benchmark");
  EXPECT_TRUE(screen.row(2, 3).is_null());
  EXPECT_EQ(screen.title(), "Corvalane");
}

// A run screen that only keeps the completion handler the menu hands it, so a test ends the run by
// calling that handler.
class RecordingScreen : public RunScreen {
 public:
  RecordingScreen() : RunScreen("processor-run") {}
  // Returns a null JSON value.
  SnapshotJson snapshot() const override { return SnapshotJson(); }
  void set_completion_handler(VXSystemInformationViewController::ResultHandler handler) override {
    handler_ = std::move(handler);
  }
  VXSystemInformationViewController::ResultHandler handler_;
};

class MainScreenFlowTest : public ::testing::Test {
 protected:
  MainScreenFlowTest() : loop_(std::make_shared<platform::ManualClock>()), application_(loop_) {
    // Creating the document folders must return 0 under the data home set up by home_, so later
    // saves have a place to go.
    EXPECT_EQ(CorvalaneAppDelegate::create_document_paths(VXDocument::results_root()), 0);
    auto main = std::make_unique<VXSystemInformationViewController>(service({}));
    // The raw pointer is taken before ownership moves to the application; it stays valid while the
    // application holds the root.
    main_ = main.get();
    // Only the processor benchmark segue is wired here; the factory records each screen it makes
    // in run_.
    main_->set_segue(VXSystemInformationViewController::kRunProcessorBenchmark, [this] {
      auto screen = std::make_unique<RecordingScreen>();
      run_ = screen.get();
      return screen;
    });
    application_.set_root(std::move(main));
  }

  // Declared first, so the data home exists before the constructor body uses it and is torn down
  // after the application.
  ScopedDataHome home_;
  platform::EventLoop loop_;
  Application application_;
  VXSystemInformationViewController* main_ = nullptr;
  // Set by the segue factory to the latest run screen; null until a processor run starts.
  RecordingScreen* run_ = nullptr;
};

TEST_F(MainScreenFlowTest, OnlyMenuRowsSegue) {
  // Sections 0 and 1 hold spacer and info rows; selecting any of them must present nothing.
  for (int section = 0; section < 2; ++section) {
    for (int row = 0; row < main_->number_of_rows_in_section(section); ++row) {
      main_->did_select_row(section, row);
    }
  }
  EXPECT_EQ(application_.presented(), nullptr);
  main_->did_select_row(2, 1);  // no battery screen wired here
  EXPECT_EQ(application_.presented(), nullptr);
  main_->did_select_row(2, 0);
  ASSERT_NE(application_.presented(), nullptr);
  EXPECT_EQ(application_.presented(), run_);
}

// A double click or a second tab used to start a second run beside the
// first: one benchmark runs at a time, and the second start is refused with
// an alert while the menu says why.
TEST_F(MainScreenFlowTest, OneRunAtATime) {
  int thermal_screens = 0;
  // Counts thermal screens made, to show that a refused start never reaches the factory.
  main_->set_segue(VXSystemInformationViewController::kRunThermalBenchmark, [&] {
    ++thermal_screens;
    return std::make_unique<RecordingScreen>();
  });
  EXPECT_FALSE(main_->run_going_on());
  main_->did_select_row(2, 0);
  RecordingScreen* first = run_;
  ASSERT_EQ(application_.presented(), first);
  EXPECT_TRUE(main_->run_going_on());
  EXPECT_FALSE(main_->row(2, 0)["enabled"].as_bool());
  EXPECT_EQ(main_->row(2, 0)["note"].as_string(), "A benchmark is running");
  EXPECT_TRUE(main_->row(2, 2)["note"].is_null()) << "the history is no run";
  EXPECT_TRUE(main_->snapshot()["run_going_on"].as_bool());

  // Three further starts while the run is open, two by row and one by a direct segue. None
  // presents a screen or builds one.
  main_->did_select_row(2, 0);
  main_->perform_segue(VXSystemInformationViewController::kRunThermalBenchmark);
  main_->did_select_row(2, 0);
  EXPECT_EQ(application_.presented(), first);
  EXPECT_EQ(run_, first) << "no second processor screen was made";
  EXPECT_EQ(thermal_screens, 0);
  // Three refused starts, one alert: the others would wait behind it and
  // outlive the run.
  ASSERT_EQ(application_.alert_count(), 1u);
  const SnapshotJson alert = application_.snapshot()["alert"];
  EXPECT_EQ(alert["title"].as_string(), "A benchmark is running");
  EXPECT_EQ(alert["message"].as_string(),
            "Wait until it ends, or cancel it, before you start another one.");
  // Answered, the next refusal shows it again.
  ASSERT_TRUE(application_.tap_alert_button(static_cast<uint64_t>(alert["id"].as_number()), 0));
  main_->did_select_row(2, 0);
  EXPECT_EQ(application_.alert_count(), 1u);
  // Another alert is not about the run: it stays when the run ends.
  application_.show_alert(AlertView::make("Other", ""));
  ASSERT_EQ(application_.alert_count(), 2u);

  // Once the run ends, its alert goes unanswered and a run starts again.
  first->handler_(nullptr, std::string());
  ASSERT_EQ(application_.alert_count(), 1u);
  EXPECT_EQ(application_.snapshot()["alert"]["title"].as_string(), "Other");
  EXPECT_FALSE(main_->run_going_on());
  // With no run open, the row is enabled again and its note is gone.
  EXPECT_TRUE(main_->row(2, 0)["enabled"].as_bool());
  EXPECT_TRUE(main_->row(2, 0)["note"].is_null());
  // A different benchmark kind can now start, so the guard applies across segues, not per row.
  main_->perform_segue(VXSystemInformationViewController::kRunThermalBenchmark);
  EXPECT_EQ(thermal_screens, 1);
}

TEST_F(MainScreenFlowTest, AppearanceHandlerRunsOnEveryAppearance) {
  int appearances = 0;
  main_->set_appearance_handler([&](VXSystemInformationViewController&) { ++appearances; });
  main_->did_select_row(2, 0);
  run_->handler_(nullptr, std::string());  // the run screen goes: the menu appears again
  // Exactly one: setting the handler does not call it, and the return from the run screen does.
  EXPECT_EQ(appearances, 1);
}

// A null document means the run was cancelled: the run screen closes and no detail viewer opens.
TEST_F(MainScreenFlowTest, CancelledRunClosesWithoutViewer) {
  main_->did_select_row(2, 0);
  ASSERT_TRUE(run_->handler_);
  run_->handler_(nullptr, std::string());
  EXPECT_EQ(application_.presented(), nullptr);
  EXPECT_EQ(application_.detail(), nullptr);
}

// A saved document given to the handler closes the run screen and opens in a detail viewer with
// comparison enabled. The files written by the save stay in place, and no save error is shown.
TEST_F(MainScreenFlowTest, FinishedRunIsSavedAndShown) {
  main_->did_select_row(2, 0);
  // adopt_ref takes over the new object's first reference, so result holds it for the test.
  RefPtr<BenchmarkDocument> result =
      adopt_ref<BenchmarkDocument>(new NamedBenchmarkDocument("R.cv3"));
  auto document = std::make_shared<VXBenchmarkDocument>(result.get());
  // The run saves (as the run operations do) before handing over.
  std::string error;
  ASSERT_TRUE(document->save(VXDocument::SaveOperation::kForCreating, &error)) << error;
  run_->handler_(document, std::string());
  EXPECT_EQ(application_.presented(), nullptr);
  auto* viewer = application_.detail<VXDocumentViewController>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(viewer->is_compare_enabled());
  EXPECT_TRUE(std::filesystem::exists(document->file_path()));
  EXPECT_TRUE(std::filesystem::exists(document->data_file_path()));
  EXPECT_TRUE(viewer->snapshot()["save_error"].is_null());
}

// A save failure reaches the handler as its error string. The viewer still opens, reports the
// failure in save_error and still renders the result.
TEST_F(MainScreenFlowTest, FailedSaveStillShowsTheResultAndSaysSo) {
  main_->did_select_row(2, 0);
  // A plain file in place of the results folder makes the save for creating fail.
  std::filesystem::remove_all(home_.results("Processor Benchmarks"));
  std::ofstream(home_.results("Processor Benchmarks")) << "in the way";
  RefPtr<BenchmarkDocument> result =
      adopt_ref<BenchmarkDocument>(new NamedBenchmarkDocument("S.cv3"));
  auto document = std::make_shared<VXBenchmarkDocument>(result.get());
  std::string error;
  EXPECT_FALSE(document->save(VXDocument::SaveOperation::kForCreating, &error));
  run_->handler_(document, error);
  EXPECT_EQ(application_.presented(), nullptr);
  auto* viewer = application_.detail<VXDocumentViewController>();
  ASSERT_NE(viewer, nullptr);
  EXPECT_NE(viewer->snapshot()["save_error"].as_string().find("could not be saved"),
            std::string::npos);
  // The first segment still renders to non-empty HTML despite the failed save.
  EXPECT_FALSE(viewer->html_for_segment(0).value_or("").empty());
}

}  // namespace
}  // namespace app

#include "app/views/table_cells.h"

namespace app {
namespace {

// A new base cell shows the chevron and no top separator. Only the disclosure indicator accessory
// keeps the chevron; a checkmark or none hides it. The separator colour is reported as an rgb
// string.
TEST(TableCellsTest, BaseCellAccessoryAndSeparators) {
  VXBaseTableViewCell cell;
  EXPECT_TRUE(cell.is_chevron_visible());
  EXPECT_FALSE(cell.top_separator_visible());
  cell.set_accessory_type(VXBaseTableViewCell::AccessoryType::kCheckmark);
  EXPECT_FALSE(cell.is_chevron_visible());
  EXPECT_EQ(cell.snapshot(SnapshotJson())["accessory"].as_string(), "checkmark");
  cell.set_accessory_type(VXBaseTableViewCell::AccessoryType::kDisclosureIndicator);
  EXPECT_TRUE(cell.is_chevron_visible());
  cell.set_accessory_type(VXBaseTableViewCell::AccessoryType::kNone);
  EXPECT_FALSE(cell.is_chevron_visible());
  cell.set_vx_separator_color(theme::vx_headerGreyBackgroundColor());
  EXPECT_EQ(cell.snapshot(SnapshotJson())["separator_color"].as_string(), "rgb(194, 194, 194)");
}

TEST(TableCellsTest, FormTextFieldInset) {
  // The inset moves x in by 9 and takes 18 off the width, keeping y and height: 200 wide at x 0
  // gives x 9 and width 182.
  EXPECT_EQ(vx_form_text_field_inset(Rect{0, 0, 200, 44}), (Rect{9, 0, 182, 44}));
  EXPECT_EQ(vx_form_text_field_inset(Rect{10, 5, 100, 30}), (Rect{19, 5, 82, 30}));
}

}  // namespace
}  // namespace app
