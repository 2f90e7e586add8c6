#ifndef APP_CONTROLLERS_BATTERY_VIEW_CONTROLLER_H_
#define APP_CONTROLLERS_BATTERY_VIEW_CONTROLLER_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/battery_monitor.h"
#include "app/controllers/run_screen.h"
#include "app/snapshot_json.h"
#include "app/operations/battery_operation.h"
#include "app/screen_controller.h"
#include "platform/event_loop.h"
#include "platform/preferences.h"

namespace app {

// The user-defaults key that holds the file URL of the battery result while
// its run goes on, so that a run the process did not survive is reopened at
// the next start.
extern const char kBatteryPathKey[];  // "corvalane.battery.path"

// The battery run screen ("battery-run"). Before the run (page state 0) it
// watches the battery: an icon of the charge in tenths and an advice line by
// state, and it starts the run by itself when it sees the battery go from
// full to unplugged. While running (state 1) it shows the elapsed time and
// the charge every second, keeps the page awake and may dim it, and keeps
// the result's URL under kBatteryPathKey (its operation saves the result as
// the run starts, after every report and at the end); connecting the charger
// stops the run with an alert. The finished
// result goes to the completion handler; a run that failed shows its error
// in an alert and hands over null.
//
// One run at a time: a start while a run is in hand does nothing, and the
// run is let go when it ends, so a later charging report stops nothing.
//
// Loop thread only (checked in debug and sanitizer builds); the run's reports come back to the loop
// by post().
class VXBatteryViewController : public RunScreen {
 public:
  using OperationFactory = std::function<std::shared_ptr<VXBatteryOperation>()>;

  // The loop, the monitor and the defaults must outlive the screen.
  VXBatteryViewController(platform::EventLoop& loop,
                          BatteryMonitor& device,
                          platform::Preferences& defaults,
                          OperationFactory make_operation);
  // Cancels a run in progress and waits for it to end; its result is
  // dropped.
  ~VXBatteryViewController() override;

  // The completion handler is called with null when the user leaves the
  // preflight, with the result when a run ends.

  void handle_start_tapped();
  void handle_cancel_preflight_tapped();
  void handle_cancel_benchmark_tapped();
  void set_dim_screen(bool on);

  // What the battery's notifications call.
  void update_battery_icon();
  void update_battery_status();

  int state() const { return state_; }
  const std::optional<std::string>& advice() const { return advice_; }
  // The icon level last shown: 0, 10, ..., 100, or -100 for an unknown
  // battery (no icon); -1 before the first update.
  int32_t icon_level() const { return previous_battery_level_; }
  // "batteryIcon90" and so on; empty when no such image exists.
  std::string icon_name() const;
  const std::string& timer_text() const { return timer_text_; }
  const std::string& charge_text() const { return charge_text_; }
  bool running() const { return operation_ != nullptr; }
  DeviceBatteryState remembered_state() const { return previous_battery_state_; }

  SnapshotJson snapshot() const override;
  std::string title() const override;
  [[nodiscard]] bool handle_action(const std::string& action, const SnapshotJson& args) override;
  void did_appear() override;
  void will_disappear() override;

 private:
  void set_state(int state);
  void start_benchmark();
  void cancel_benchmark();
  void tick() override;
  void run_ended() override;

  platform::EventLoop& loop_;
  BatteryMonitor& device_;
  platform::Preferences& defaults_;
  OperationFactory make_operation_;
  BatteryMonitor::ObserverId state_observer_ = 0;
  BatteryMonitor::ObserverId level_observer_ = 0;

  int state_ = 0;
  DeviceBatteryState previous_battery_state_;
  int32_t previous_battery_level_ = -1;
  std::optional<std::string> advice_;
  std::string timer_text_ = "00:00:00";
  std::string charge_text_;
  bool dim_screen_ = false;

  std::shared_ptr<VXBatteryOperation> operation_;  // the run in hand, null when none
  // Destroyed before the rest: its destructor waits for the run.
  std::unique_ptr<platform::OperationQueue> benchmark_queue_;
};

}  // namespace app

#endif  // APP_CONTROLLERS_BATTERY_VIEW_CONTROLLER_H_
