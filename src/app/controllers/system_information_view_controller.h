#ifndef APP_CONTROLLERS_SYSTEM_INFORMATION_VIEW_CONTROLLER_H_
#define APP_CONTROLLERS_SYSTEM_INFORMATION_VIEW_CONTROLLER_H_

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/controllers/run_screen.h"
#include "app/corvalane_service.h"
#include "app/snapshot_json.h"
#include "app/screen_controller.h"

namespace app {

class VXDocument;

// The main screen ("main"): the machine's model, operating system, processor
// and memory, and the menu that starts a processor or battery run or opens
// the previous results. A run screen hands its result back here; a result is
// saved as a new file pair and shown in the viewer.
//
// The table has 3 sections of 1, 6 and 3 rows: the header; a spacer, the
// four system-information rows and a spacer; the three menu rows.
//
// Main loop only.
class VXSystemInformationViewController : public ScreenController {
 public:
  // What a run screen hands over when its run ends (see RunScreen).
  using ResultHandler = RunScreen::ResultHandler;
  // Makes the screen a segue leads to; the run segues' screens must derive
  // from RunScreen.
  using SegueFactory = std::function<std::unique_ptr<ScreenController>()>;

  static constexpr char kRunProcessorBenchmark[] = "RunProcessorBenchmark";
  static constexpr char kRunBatteryBenchmark[] = "RunBatteryBenchmark";
  static constexpr char kRunThermalBenchmark[] = "RunThermalBenchmark";
  static constexpr char kPreviousBenchmarks[] = "PreviousBenchmarks";
  static constexpr char kShowSettings[] = "ShowSettings";

  explicit VXSystemInformationViewController(
      std::unique_ptr<VXCorvalaneService> service = std::make_unique<VXCorvalaneService>());

  // Which screen each segue makes. The run segues present their screen; the
  // others push it onto the menu's column.
  void set_segue(const std::string& identifier, SegueFactory factory);

  int number_of_sections() const { return 3; }
  int number_of_rows_in_section(int section) const;
  // The row as the page draws it; a null value outside the table.
  SnapshotJson row(int section, int row) const;
  // A row's value text as runs of bold and regular text: the model is bold,
  // a differing identifier follows it in regular text: "iPhone 6" bold,
  // " (iPhone7,2)" regular.
  SnapshotJson system_information_text(int row) const;

  // True while a run screen this menu presented is up: one benchmark runs
  // at a time, and a second start is refused with an alert.
  bool run_going_on() const;

  // Taps of the table: only the menu rows react.
  void did_select_row(int section, int row);
  void perform_segue(const std::string& identifier);

  // The handler installed on every run screen.
  void handle_result(std::shared_ptr<VXDocument> document,
                     const std::string& save_error,
                     ScreenController* run_screen,
                     bool compare_enabled);
  // Opens the viewer on a result in the detail column (over the menu on a
  // narrow page); `save_error` non-empty says the result is not saved.
  void show_result(std::shared_ptr<VXDocument> document,
                   bool compare_enabled,
                   const std::string& save_error = std::string());
  // Runs on every appearance of the screen (the interrupted battery run's
  // recovery hangs here).
  void set_appearance_handler(std::function<void(VXSystemInformationViewController&)> handler) {
    appearance_handler_ = std::move(handler);
  }
  void will_appear() override;

  SnapshotJson snapshot() const override;
  std::string title() const override;
  [[nodiscard]] bool handle_action(const std::string& action, const SnapshotJson& args) override;

 private:
  std::unique_ptr<VXCorvalaneService> corvalane_service_;
  std::map<std::string, SegueFactory> segues_;
  std::function<void(VXSystemInformationViewController&)> appearance_handler_;
  // The presentation key of the last run screen; keys are never reused.
  uint64_t run_key_ = 0;
};

}  // namespace app

#endif  // APP_CONTROLLERS_SYSTEM_INFORMATION_VIEW_CONTROLLER_H_
