/*
 * Holds the last battery state and level read through the reader and calls registered callbacks
 * when either changes. The constructor reads once. start() arms a loop timer that calls poll(),
 * and poll() converts each reading with the battery_state functions, stores it, then runs the
 * state callbacks before the level callbacks. Both maps take ids from one counter, so an id names
 * one callback in one map.
 */
#include "app/battery_monitor.h"

#include <utility>
#include <vector>

namespace app {

BatteryMonitor::BatteryMonitor(platform::EventLoop& loop, Reader reader, double interval)
    : loop_(loop), reader_(std::move(reader)), interval_(interval) {
  platform::BatteryReading reading = reader_();
  state_ = device_battery_state(reading.state);
  level_ = device_battery_level(reading.level);
}

void BatteryMonitor::start() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // A second start() keeps the timer already running instead of arming another.
  if (timer_.valid())
    return;
  timer_ = platform::ScopedTimer(loop_, interval_, true, [this] { poll(); });
}

BatteryMonitor::ObserverId BatteryMonitor::add_state_observer(std::function<void()> observer) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  ObserverId id = next_id_++;
  state_observers_.emplace(id, std::move(observer));
  return id;
}

BatteryMonitor::ObserverId BatteryMonitor::add_level_observer(std::function<void()> observer) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  ObserverId id = next_id_++;
  level_observers_.emplace(id, std::move(observer));
  return id;
}

void BatteryMonitor::remove_observer(ObserverId id) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  state_observers_.erase(id);
  level_observers_.erase(id);
}

void BatteryMonitor::poll() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  platform::BatteryReading reading = reader_();
  DeviceBatteryState state = device_battery_state(reading.state);
  float level = device_battery_level(reading.level);
  bool state_changed = state != state_;
  bool level_changed = level != level_;
  // Stored before notifying, so callbacks that read battery_state() or battery_level() see the new
  // values.
  state_ = state;
  level_ = level;
  if (state_changed)
    notify(state_observers_);
  if (level_changed)
    notify(level_observers_);
}

void BatteryMonitor::notify(const std::map<ObserverId, std::function<void()>>& observers) {
  // A copy of the ids: an observer may remove itself or another one.
  std::vector<ObserverId> ids;
  for (const auto& [id, observer] : observers)
    ids.push_back(id);
  for (ObserverId id : ids) {
    auto it = observers.find(id);
    if (it == observers.end())
      continue;
    // Copied before the call, since a callback that removes itself would otherwise destroy the
    // function it is running in. Ids added during this round are not in the list and wait for the
    // next change.
    std::function<void()> observer = it->second;
    observer();
  }
}

}  // namespace app
