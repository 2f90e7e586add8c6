#ifndef APP_CONTROLLERS_THERMAL_VIEW_CONTROLLER_H_
#define APP_CONTROLLERS_THERMAL_VIEW_CONTROLLER_H_

#include <functional>
#include <memory>
#include <string>

#include "app/battery_monitor.h"
#include "app/controllers/run_screen.h"
#include "app/snapshot_json.h"
#include "app/operations/thermal_operation.h"
#include "app/screen_controller.h"
#include "platform/event_loop.h"
#include "platform/operation_queue.h"

namespace app {

// The thermal run screen ("thermal-run"): the run starts as soon as the screen loads and
// lasts until the user cancels it; five times a second the screen shows the
// elapsed time and the battery level, and it keeps the page awake. The
// finished result goes to the completion handler; a run that failed shows
// its error in an alert and hands over null.
//
// Loop thread only (checked in debug and sanitizer builds); the run's end comes back to the loop by
// post().
class VXThermalViewController : public RunScreen {
 public:
  using OperationFactory = std::function<std::shared_ptr<VXThermalOperation>()>;

  // The loop and the monitor must outlive the screen.
  VXThermalViewController(platform::EventLoop& loop,
                          BatteryMonitor& device,
                          OperationFactory make_operation);
  // Cancels a run in progress and waits for it to end; its result is
  // dropped.
  ~VXThermalViewController() override;

  void handle_cancel_benchmark_tapped();

  int state() const { return state_; }
  float progress() const { return progress_; }
  const std::string& timer_text() const { return timer_text_; }
  const std::string& battery_text() const { return battery_text_; }
  bool running() const { return operation_ != nullptr; }

  SnapshotJson snapshot() const override;
  std::string title() const override;
  [[nodiscard]] bool handle_action(const std::string& action, const SnapshotJson& args) override;
  // Starts the run.
  void did_appear() override;
  // The progress bar goes back to empty whenever the screen comes back.
  void will_appear() override;
  void will_disappear() override;

 private:
  void start_benchmark();
  void tick() override;
  void run_ended() override;

  platform::EventLoop& loop_;
  BatteryMonitor& device_;
  OperationFactory make_operation_;

  int state_ = 0;
  float progress_ = 0.0f;
  std::string timer_text_ = "00:00:00";
  std::string battery_text_;

  std::shared_ptr<VXThermalOperation> operation_;
  // Destroyed before the rest: its destructor waits for the run.
  std::unique_ptr<platform::OperationQueue> benchmark_queue_;
};

}  // namespace app

#endif  // APP_CONTROLLERS_THERMAL_VIEW_CONTROLLER_H_
