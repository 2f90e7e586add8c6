/*
 * Runs one thermal operation on a private serial queue while the screen is up, and mirrors its
 * elapsed time and the battery level into the page's snapshot. did_appear starts the run. The
 * RunScreen ticker then calls tick every 0.2 seconds, and finish_on brings the operation's end
 * back to the loop, where run_ended clears operation_. will_disappear cancels a run that is still
 * going, and so does the destructor. A non-null operation_ is the running flag that the start,
 * tick, cancel and snapshot steps check.
 */
#include "app/controllers/thermal_view_controller.h"

#include "app/application.h"
#include "app/localization.h"
#include "app/theme.h"

namespace app {

VXThermalViewController::VXThermalViewController(platform::EventLoop& loop,
                                                 BatteryMonitor& device,
                                                 OperationFactory make_operation)
    : RunScreen("thermal-run"),
      loop_(loop),
      device_(device),
      make_operation_(std::move(make_operation)),
      benchmark_queue_(
          std::make_unique<platform::OperationQueue>(platform::OperationQueue::kSerial)) {}

VXThermalViewController::~VXThermalViewController() {
  if (operation_)
    operation_->cancel();
}

void VXThermalViewController::did_appear() {
  check_on_loop_thread();
  // page_state moves from 0 to 1 when the screen appears.
  state_ = 1;
  start_benchmark();
}

void VXThermalViewController::will_appear() {
  check_on_loop_thread();
  progress_ = 0.0f;
  changed();
}

void VXThermalViewController::handle_cancel_benchmark_tapped() {
  check_on_loop_thread();
  // A tap when no run exists does nothing. After cancel, the run stays in operation_ until
  // run_ended, and the snapshot's cancel_enabled turns false through is_cancelled.
  if (!operation_)
    return;
  operation_->cancel();
  changed();
}

void VXThermalViewController::start_benchmark() {
  // A second did_appear while a run exists does not start another one.
  if (operation_)
    return;
  operation_ = make_operation_();
  // The texts are filled in now, so the page shows them at once instead of 0.2 seconds later at
  // the first tick.
  timer_text_ = operation_->elapsed_string();
  battery_text_ = battery_level_line(device_.battery_level());
  start_ticking(loop_, 0.2);
  // The end hand-back is set up before the operation is queued below.
  finish_on(*operation_, loop_);

  set_keep_awake(true);
  progress_ = 0.0f;
  benchmark_queue_->add(operation_);
  changed();
}

void VXThermalViewController::tick() {
  check_on_loop_thread();
  if (!operation_)
    return;
  timer_text_ = operation_->elapsed_string();
  battery_text_ = battery_level_line(device_.battery_level());
  changed();
}

void VXThermalViewController::run_ended() {
  // The last elapsed time is kept so the page still shows the run's full length after operation_
  // is cleared.
  if (operation_)
    timer_text_ = operation_->elapsed_string();
  operation_.reset();
}

void VXThermalViewController::will_disappear() {
  check_on_loop_thread();
  stop_ticking();
  if (operation_)
    operation_->cancel();
  // Keep-awake is released only if it is set.
  if (keep_awake())
    set_keep_awake(false);
}

SnapshotJson VXThermalViewController::snapshot() const {
  check_on_loop_thread();
  // The workload, score and iteration lines keep their layout texts: the
  // thermal run reports none of them.
  return SnapshotJson::object({
      {"page_state", state_},
      {"progress", static_cast<double>(progress_)},
      {"timer_label", timer_text_},
      {"battery_label", battery_text_},
      {"workload_label", std::string()},
      {"average_label", std::string()},
      {"iteration_label", std::string()},
      {"cancel_title", localized_string("Cancel")},
      {"cancel_enabled", operation_ != nullptr && !operation_->is_cancelled()},
      {"running", operation_ != nullptr},
      {"bottom_margin",
       SnapshotJson::object({{"threshold", 700.0}, {"tall", 110.0}, {"short", 36.0}})},
  });
}

std::string VXThermalViewController::title() const {
  return localized_string("Thermal Benchmark");
}

bool VXThermalViewController::handle_action(const std::string& action, const SnapshotJson& args) {
  check_on_loop_thread();
  if (action != "cancel")
    return false;
  handle_cancel_benchmark_tapped();
  return true;
}

}  // namespace app
