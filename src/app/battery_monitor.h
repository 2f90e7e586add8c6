#ifndef APP_BATTERY_MONITOR_H_
#define APP_BATTERY_MONITOR_H_

#include <cstdint>
#include <functional>
#include <map>

#include "app/battery_state.h"
#include "platform/battery.h"
#include "platform/event_loop.h"
#include "platform/sequence_checker.h"

namespace app {

// The machine's battery as the screens watch it: the last state and level
// read, and observers told when either changes. The reader is polled on the
// application's loop (reading a few small files of the power-supply tree),
// every `interval` seconds from start() on.
//
// Loop thread only (checked in debug and sanitizer builds). Observers may add or remove observers
// while being told.
class BatteryMonitor {
 public:
  using Reader = std::function<platform::BatteryReading()>;
  using ObserverId = uint64_t;

  // The loop must outlive the monitor. Reads once at once, so the values are
  // there before the first poll.
  BatteryMonitor(platform::EventLoop& loop, Reader reader, double interval = 1.0);
  BatteryMonitor(const BatteryMonitor&) = delete;
  BatteryMonitor& operator=(const BatteryMonitor&) = delete;

  void start();

  DeviceBatteryState battery_state() const { return state_; }
  // 0.0 to 1.0, or -1.0 when unknown.
  float battery_level() const { return level_; }

  ObserverId add_state_observer(std::function<void()> observer);
  ObserverId add_level_observer(std::function<void()> observer);
  void remove_observer(ObserverId id);

  // Reads now and tells the observers of what changed: state observers
  // first, then level observers.
  void poll();

 private:
  void notify(const std::map<ObserverId, std::function<void()>>& observers);

  platform::EventLoop& loop_;
  Reader reader_;
  double interval_;
  platform::ScopedTimer timer_;
  DeviceBatteryState state_ = DeviceBatteryState::kUnknown;
  float level_ = -1.0f;
  ObserverId next_id_ = 1;
  std::map<ObserverId, std::function<void()>> state_observers_;
  std::map<ObserverId, std::function<void()>> level_observers_;
  platform::SequenceChecker sequence_checker_;
};

}  // namespace app

#endif  // APP_BATTERY_MONITOR_H_
