/*
 * Drives the main screen's table and its menu. Rows are built on demand from the
 * system-information service and from the segue factories registered with set_segue, and
 * snapshot() walks every section and row into one JSON tree for the page. Taps and page actions
 * all go through perform_segue, which looks up a factory, refuses a second benchmark while the
 * last presented run screen is still up, and then presents or pushes the new screen. Run screens
 * get a completion handler that routes their result through handle_result to show_result, which
 * opens the document viewer before the run screen is dismissed. run_key_ is what links starting a
 * run to later checks on whether it is still going on.
 */
#include "app/controllers/system_information_view_controller.h"

#include "app/application.h"
#include "app/controllers/document_view_controller.h"
#include "app/controllers/help_view_controller.h"
#include "app/file_pair/vx_document.h"
#include "app/localization.h"
#include "app/theme.h"
#include "app/views/table_cells.h"
#include "platform/paths.h"

namespace app {

namespace {

// One menu row: its untranslated title (passed through localized_string when drawn), an icon name,
// an accessibility identifier where an empty string means none, and the segue identifier that a
// tap performs.
struct MenuRow {
  const char* title;
  const char* icon;
  const char* accessibility_identifier;
  const char* segue;
};

// Indexed by the row within section 2, so its order and length must match the 3 rows that
// number_of_rows_in_section gives that section and the 0..2 range did_select_row accepts.
constexpr MenuRow kMenuRows[] = {
    {"Run Processor Benchmark", "processorIconSmall", "Benchmark",
     VXSystemInformationViewController::kRunProcessorBenchmark},
    {"Run Battery Benchmark", "batteryIconSmall", "",
     VXSystemInformationViewController::kRunBatteryBenchmark},
    {"Previous Benchmarks", "folderIconSmall", "",
     VXSystemInformationViewController::kPreviousBenchmarks},
};

// Titles of section 1's rows 1 to 4. Row r uses entry r - 1 because row 0 is the top spacer.
constexpr const char* kInformationTitles[] = {"Model", "OS", "Processor", "Memory"};

constexpr const char* kRunGoingOnTitle = "A benchmark is running";
constexpr const char* kRunGoingOnMessage =
    "Wait until it ends, or cancel it, before you start another one.";

// The thermal segue counts as a run even though no menu row offers it. It comes from the "thermal"
// action and gets the same one-run-at-a-time check and completion handler.
bool is_run_segue(std::string_view identifier) {
  return identifier == VXSystemInformationViewController::kRunProcessorBenchmark ||
         identifier == VXSystemInformationViewController::kRunBatteryBenchmark ||
         identifier == VXSystemInformationViewController::kRunThermalBenchmark;
}

// One run of value text. system_information_text returns arrays of these so the page can mix bold
// and regular text in a single label.
SnapshotJson text_run(std::string text, bool bold) {
  return SnapshotJson::object({{"text", std::move(text)}, {"bold", bold}});
}

}  // namespace

VXSystemInformationViewController::VXSystemInformationViewController(
    std::unique_ptr<VXCorvalaneService> service)
    : ScreenController("main"), corvalane_service_(std::move(service)) {}

void VXSystemInformationViewController::set_segue(const std::string& identifier,
                                                  SegueFactory factory) {
  // A later factory for the same identifier replaces the earlier one. state_changed() is needed
  // because whether a segue is registered decides whether its menu row is enabled.
  segues_[identifier] = std::move(factory);
  state_changed();
}

int VXSystemInformationViewController::number_of_rows_in_section(int section) const {
  switch (section) {
    case 0:
      return 1;
    case 1:
      // A spacer, the four information rows and another spacer.
      return 6;
    case 2:
      return 3;
    default:
      return 0;
  }
}

// Only rows 1 to 4 have value text; the spacer rows and any other value give a null value.
SnapshotJson VXSystemInformationViewController::system_information_text(int row) const {
  switch (row) {
    case 1: {
      const std::string model = corvalane_service_->model();
      const std::string model_id = corvalane_service_->model_id();
      // When the service reports the same text for model and identifier, the parenthesised part
      // would only repeat it, so a single bold run is returned.
      if (model == model_id)
        return SnapshotJson::array({text_run(model, true)});
      return SnapshotJson::array({text_run(model, true), text_run(" (" + model_id + ")", false)});
    }
    case 2:
      return SnapshotJson::array({text_run(corvalane_service_->operating_system(), true)});
    case 3:
      return SnapshotJson::array({text_run(corvalane_service_->processor(), true)});
    case 4:
      return SnapshotJson::array({text_run(corvalane_service_->memory(), true)});
    default:
      return SnapshotJson();
  }
}

SnapshotJson VXSystemInformationViewController::row(int section, int row) const {
  // This bounds check comes first, so kInformationTitles[row - 1] and kMenuRows[row] below stay in
  // range. An unknown section has 0 rows, so it always yields null.
  if (row < 0 || row >= number_of_rows_in_section(section))
    return SnapshotJson();
  if (section == 0) {
    return SnapshotJson::object(
        {{"cell", "HeaderCell"}, {"title", localized_string("System Information")}});
  }
  if (section == 1) {
    if (row == 0)
      return SnapshotJson::object({{"cell", "SystemInformationSpacerTopCell"}});
    if (row == 5)
      return SnapshotJson::object({{"cell", "SystemInformationSpacerBottomCell"}});
    return SnapshotJson::object({{"cell", "SystemInformationCell"},
                                 {"title", localized_string(kInformationTitles[row - 1])},
                                 {"value", system_information_text(row)}});
  }
  // Only section 2 gets here, with row in 0..2.
  const MenuRow& menu = kMenuRows[row];
  VXBaseTableViewCell menu_cell;
  menu_cell.set_vx_separator_color(theme::vx_headerGreyBackgroundColor());
  // Only the first menu row draws a top separator, which gives the menu a single line above it.
  menu_cell.set_top_separator_visible(row == 0);
  // A run row is blocked while the previous run screen is still up. It is then disabled and
  // carries a note, even when its segue is registered.
  const bool blocked = is_run_segue(menu.segue) && run_going_on();
  // "enabled" needs a registered factory, so a menu row whose identifier was never given to
  // set_segue stays disabled.
  SnapshotJson cell = menu_cell.snapshot(SnapshotJson::object({
      {"cell", "MenuCell"},
      {"title", localized_string(menu.title)},
      {"icon", menu.icon},
      {"enabled", segues_.count(menu.segue) > 0 && !blocked},
  }));
  if (blocked)
    cell.set("note", localized_string(kRunGoingOnTitle));
  // An empty identifier means none, and the key is then left out of the cell.
  if (*menu.accessibility_identifier != '\0') {
    cell.set("accessibility_identifier", menu.accessibility_identifier);
  }
  return cell;
}

void VXSystemInformationViewController::did_select_row(int section, int row) {
  // Only the three menu rows react. Header and information rows are ignored, and so is the -1 that
  // handle_action passes for a missing argument.
  if (section != 2 || row < 0 || row > 2)
    return;
  perform_segue(kMenuRows[row].segue);
}

bool VXSystemInformationViewController::run_going_on() const {
  // A run_key_ of 0 means no run was ever presented. Otherwise a run counts as going on only while
  // the application still holds a screen under that key, so dismissing the run screen lifts the
  // block without resetting run_key_.
  return run_key_ != 0 && application() != nullptr &&
         application()->screen_with_key(run_key_) != nullptr;
}

void VXSystemInformationViewController::perform_segue(const std::string& identifier) {
  const auto it = segues_.find(identifier);
  // An unregistered identifier, or a controller that is not attached to an application, does
  // nothing.
  if (it == segues_.end() || application() == nullptr)
    return;
  const bool is_run = is_run_segue(identifier);
  // A double click or a second tab: two runs side by side would measure
  // each other.
  if (is_run && run_going_on()) {
    application()->show_alert_about(
        run_key_,
        AlertView::make(localized_string(kRunGoingOnTitle), localized_string(kRunGoingOnMessage)));
    return;
  }
  // A factory may return null to decline. Nothing is shown then, and run_key_ keeps its earlier
  // value.
  std::unique_ptr<ScreenController> destination = it->second();
  if (destination == nullptr)
    return;
  if (identifier == kShowSettings) {
    // Settings are closed with their own Close button.
    application()->present(std::move(destination));
    return;
  }
  if (!is_run) {
    application()->push(std::move(destination));
    return;
  }
  // The handler is installed only when the destination really is a RunScreen. Any other screen is
  // still presented and tracked as the run, but no result comes back from it.
  auto* run_screen = screen_as<RunScreen>(destination.get());
  if (run_screen != nullptr) {
    ScreenController* screen = destination.get();
    // Only a processor run's result is opened with comparison enabled.
    const bool compare_enabled = identifier == kRunProcessorBenchmark;
    // The screen is owned by the application; the handler runs while it is
    // presented, from the screen itself.
    run_screen->set_completion_handler(
        [this, screen, compare_enabled](std::shared_ptr<VXDocument> document,
                                        const std::string& save_error) {
          handle_result(std::move(document), save_error, screen, compare_enabled);
        });
  }
  // The key is read before the move, because destination is empty once present has taken it.
  run_key_ = destination->key();
  application()->present(std::move(destination));
}

void VXSystemInformationViewController::handle_result(std::shared_ptr<VXDocument> document,
                                                      const std::string& save_error,
                                                      ScreenController* run_screen,
                                                      bool compare_enabled) {
  // When this controller is no longer attached, the run screen is left as it is.
  Application* app = application();
  if (app == nullptr)
    return;
  // A null document means the run produced no result. The run screen is only dismissed, and no
  // viewer opens.
  if (document == nullptr) {
    app->dismiss(run_screen);
    return;
  }
  // A result that could not be saved is still shown, with the reason: the
  // run's work is not thrown away without a word.
  show_result(std::move(document), compare_enabled, save_error);
  // The viewer is set in the detail column before the run screen is dismissed.
  app->dismiss(run_screen);
}

void VXSystemInformationViewController::show_result(std::shared_ptr<VXDocument> document,
                                                    bool compare_enabled,
                                                    const std::string& save_error) {
  if (application() == nullptr)
    return;
  auto viewer = std::make_unique<VXDocumentViewController>(std::move(document), compare_enabled);
  // An empty save_error means the result was saved; otherwise the viewer is told the reason.
  if (!save_error.empty())
    viewer->set_save_error(save_error);
  application()->set_detail(std::move(viewer));
}

void VXSystemInformationViewController::will_appear() {
  // The handler is optional and runs on each will_appear, before the screen shows.
  if (appearance_handler_)
    appearance_handler_(*this);
}

SnapshotJson VXSystemInformationViewController::snapshot() const {
  SnapshotJson sections = SnapshotJson::array();
  // Each row is rebuilt through row(), so the enabled and blocked states reflect segues_ and
  // run_going_on at the moment of the snapshot.
  for (int section = 0; section < number_of_sections(); ++section) {
    SnapshotJson rows = SnapshotJson::array();
    for (int r = 0; r < number_of_rows_in_section(section); ++r)
      rows.push(row(section, r));
    sections.push(SnapshotJson::object({{"rows", rows}}));
  }
  return SnapshotJson::object({{"sections", sections},
                               {"help_title", localized_string("Help")},
                               {"settings_title", localized_string("Settings")},
                               {"thermal_title", localized_string("Thermal")},
                               {"run_going_on", run_going_on()},
                               {"run_going_on_title", localized_string(kRunGoingOnTitle)}});
}

std::string VXSystemInformationViewController::title() const {
  return string_for_key("app_name");
}

// Returns true for every known action, even when it ended up doing nothing (an unregistered segue
// or no application). It returns false only for unknown action names.
bool VXSystemInformationViewController::handle_action(const std::string& action,
                                                      const SnapshotJson& args) {
  if (action == "settings") {
    perform_segue(kShowSettings);
    return true;
  }
  if (action == "thermal") {
    // Going through perform_segue gives the thermal run the running check and the completion
    // handler that the menu's runs get.
    perform_segue(kRunThermalBenchmark);
    return true;
  }
  if (action == "help") {
    // Help is presented directly rather than through a segue factory, so set_segue cannot disable
    // it or replace it.
    if (application() != nullptr)
      application()->present(std::make_unique<VXHelpViewController>());
    return true;
  }
  if (action != "select")
    return false;
  // A missing section or row becomes -1, which did_select_row rejects.
  did_select_row(static_cast<int>(args["section"].as_number(-1)),
                 static_cast<int>(args["row"].as_number(-1)));
  return true;
}

}  // namespace app
