/*
 * Drives the battery run screen from the monitor's callbacks and the page's actions. State
 * callbacks choose the advice and remember the state, and a full-to-unplugged step auto-starts a
 * run; level callbacks move the icon in tenths. A run comes from the factory, goes on a serial
 * queue and ticks once a second. Its start handler records the result URL in the defaults, and
 * run_ended() clears that key. operation_ marks the run in hand, and each start path checks it.
 */
#include "app/controllers/battery_view_controller.h"

#include "base/check.h"
#include "base/logging.h"
#include "app/application.h"
#include "app/file_url.h"
#include "app/localization.h"
#include "app/theme.h"
#include "app/views/alert_view.h"

namespace app {

const char kBatteryPathKey[] = "corvalane.battery.path";

namespace {

// Saves the defaults and logs a failure; callers go on either way.
void synchronize(platform::Preferences& defaults) {
  std::string error;
  if (!defaults.synchronize(&error))
    CV_LOG(kError) << "Saving the user defaults failed: " << error;
}

}  // namespace

VXBatteryViewController::VXBatteryViewController(platform::EventLoop& loop,
                                                 BatteryMonitor& device,
                                                 platform::Preferences& defaults,
                                                 OperationFactory make_operation)
    : RunScreen("battery-run"),
      loop_(loop),
      device_(device),
      defaults_(defaults),
      make_operation_(std::move(make_operation)),
      previous_battery_state_(device.battery_state()),
      benchmark_queue_(
          std::make_unique<platform::OperationQueue>(platform::OperationQueue::kSerial)) {
  state_observer_ = device_.add_state_observer([this] { update_battery_status(); });
  level_observer_ = device_.add_level_observer([this] { update_battery_icon(); });
}

VXBatteryViewController::~VXBatteryViewController() {
  // Both ids are removed, since the callbacks capture this and the monitor would otherwise keep
  // calling them.
  device_.remove_observer(state_observer_);
  device_.remove_observer(level_observer_);
  if (operation_)
    operation_->cancel();
}

void VXBatteryViewController::did_appear() {
  check_on_loop_thread();
  // Called directly because the callbacks fire only on change; a steady battery would leave the
  // icon and advice unset.
  update_battery_icon();
  update_battery_status();
  set_state(0);
}

std::string VXBatteryViewController::icon_name() const {
  // Covers -1 before the first update and -100 for an unknown battery; both give no icon name.
  if (previous_battery_level_ < 0 || previous_battery_level_ > 100)
    return std::string();
  return "batteryIcon" + std::to_string(previous_battery_level_);
}

void VXBatteryViewController::update_battery_icon() {
  int32_t level = battery_icon_level(device_.battery_level());
  // Levels in the same tenth give the same icon, so no redraw: 0.57 and 0.60 both give 60.
  if (level == previous_battery_level_)
    return;
  previous_battery_level_ = level;
  changed();
}

void VXBatteryViewController::update_battery_status() {
  DeviceBatteryState state = device_.battery_state();
  std::optional<std::string> advice;
  bool auto_start = false;
  switch (state) {
    case DeviceBatteryState::kUnknown:
      advice =
          "Battery status unknown! Wait for battery to charge, unplug device and start the test";
      break;
    case DeviceBatteryState::kUnplugged:
      // Only a full-to-unplugged step starts a run. Unplugging from charging or unknown asks for a
      // charge instead.
      if (previous_battery_state_ == DeviceBatteryState::kFull) {
        auto_start = true;
      } else {
        advice = "Plug device in and charge to 100%";
      }
      break;
    case DeviceBatteryState::kCharging:
      advice = "Wait for battery to reach 100%";
      // Charging with a run in hand shows an alert and cancels the run; the run is cleared only
      // when run_ended() is reached.
      if (operation_) {
        show_alert_text(
            AlertText{localized_string("Battery Charging"),
                      localized_string("The test is stopping because the battery is charging"),
                      localized_string("Okay")});
        cancel_benchmark();
      }
      break;
    case DeviceBatteryState::kFull:
      advice = "Unplug device to start test!";
      break;
  }
  const char* name = device_battery_state_name(state);
  CV_LOG(kInfo) << "State: " << name << " Charge: " << device_.battery_level();
  CV_LOG(kInfo) << "Advice: " << (advice ? *advice : std::string("(null)"));
  // This path leaves advice_ unchanged, so the page keeps the full-state advice while the run
  // starts.
  if (auto_start) {
    // The remembered state stays full on this path; the run in hand (if
    // any) keeps a second unplugged report from starting another one.
    if (!operation_) {
      CV_LOG(kInfo) << "Auto-starting test!";
      set_state(1);
      start_benchmark();
    }
  } else {
    advice_ = advice;
    previous_battery_state_ = state;
  }
  changed();
}

void VXBatteryViewController::handle_start_tapped() {
  check_on_loop_thread();
  if (operation_)
    return;
  set_state(1);
  start_benchmark();
}

void VXBatteryViewController::handle_cancel_preflight_tapped() {
  check_on_loop_thread();
  if (operation_)
    return;
  hand_over(nullptr, std::string());
}

void VXBatteryViewController::handle_cancel_benchmark_tapped() {
  check_on_loop_thread();
  cancel_benchmark();
}

void VXBatteryViewController::set_dim_screen(bool on) {
  check_on_loop_thread();
  dim_screen_ = on;
  changed();
}

void VXBatteryViewController::set_state(int state) {
  // Only the preflight page (0) and the running page (1) exist; other values are ignored without a
  // redraw.
  if (state != 0 && state != 1)
    return;
  state_ = state;
  changed();
}

void VXBatteryViewController::start_benchmark() {
  // Callers check operation_ first; getting here with a run in hand is a programming error.
  CV_CHECK(!operation_);
  operation_ = make_operation_();
  timer_text_ = operation_->elapsed_string();
  charge_text_.clear();
  start_ticking(loop_, 1.0);

  // The handler captures the defaults and not the screen, so the start report needs nothing from
  // this object.
  platform::Preferences* defaults = &defaults_;
  operation_->set_start_handler([defaults](const std::shared_ptr<VXBatteryDocument>& document) {
    CV_CHECK(document);
    // Saved already: the path kept for an interrupted run is the one saved.
    defaults->set_string_for_key(kBatteryPathKey, file_url_from_path(document->file_path()));
    synchronize(*defaults);
  });
  finish_on(*operation_, loop_);

  // Keep-awake takes the dim choice as it is now; toggling dim during the run only redraws.
  set_keep_awake(true, dim_screen_);
  benchmark_queue_->add(operation_);
  changed();
}

void VXBatteryViewController::cancel_benchmark() {
  if (operation_)
    operation_->cancel();
}

void VXBatteryViewController::tick() {
  check_on_loop_thread();
  if (!operation_)
    return;
  timer_text_ = operation_->elapsed_string();
  float level = device_.battery_level();
  // An unknown level shows "-" rather than "-100%".
  charge_text_ = level < 0.0f ? "-" : battery_percent_text(level);
  changed();
}

void VXBatteryViewController::run_ended() {
  if (operation_)
    timer_text_ = operation_->elapsed_string();
  // Cleared first: a charging report after the end must find no run to stop.
  operation_.reset();
  // With the run over, the key is dropped so the next launch does not reopen this result.
  defaults_.remove_key(kBatteryPathKey);
  synchronize(defaults_);
}

void VXBatteryViewController::will_disappear() {
  check_on_loop_thread();
  // A screen that goes away takes its run with it; the page must not stay
  // awake or dark for a run that no screen shows.
  stop_ticking();
  if (operation_)
    operation_->cancel();
  // Switched off only when on, so a screen leaving from the preflight makes no keep-awake call.
  if (keep_awake() || screen_dimmed())
    set_keep_awake(false, false);
}

SnapshotJson VXBatteryViewController::snapshot() const {
  check_on_loop_thread();
  return SnapshotJson::object({
      {"page_state", state_},
      {"advice", advice_ ? SnapshotJson(localized_string(*advice_)) : SnapshotJson()},
      {"icon", icon_name()},
      {"icon_level", previous_battery_level_},
      {"timer_label", timer_text_},
      {"charge_label", charge_text_},
      {"workload_label", std::string()},
      {"progress", 0.0},
      {"dim_screen", dim_screen_},
      {"dim_title", localized_string("Dim screen")},
      {"start_title", localized_string("Start")},
      {"cancel_title", localized_string("Cancel")},
      {"running", operation_ != nullptr},
      {"bottom_margin",
       SnapshotJson::object({{"threshold", 700.0}, {"tall", 110.0}, {"short", 36.0}})},
  });
}

std::string VXBatteryViewController::title() const {
  return localized_string("Battery Benchmark");
}

bool VXBatteryViewController::handle_action(const std::string& action, const SnapshotJson& args) {
  check_on_loop_thread();
  if (action == "start") {
    handle_start_tapped();
  } else if (action == "cancel-preflight") {
    handle_cancel_preflight_tapped();
  } else if (action == "cancel") {
    handle_cancel_benchmark_tapped();
  } else if (action == "dim-screen") {
    // args must carry a boolean "on"; as_bool() decides what any other value gives.
    set_dim_screen(args["on"].as_bool());
  } else {
    return false;
  }
  return true;
}

}  // namespace app
