/*
 * Measures a run's elapsed time in seconds from an injected clock. One mutex guards every read and
 * write of the state, so start and stop on one thread can race with reads from another. Two
 * values, start and stop, make the clock live while running and frozen after.
 */
#include "app/operations/run_timer.h"

#include <utility>

#include "base/timer.h"
#include "platform/clock.h"

namespace app_internal {

SecondsClock monotonic_seconds_clock() {
  return [] {
    platform::Timebase base = platform::monotonic_timebase();
    double ticks = static_cast<double>(platform::monotonic_ticks());
    // Scales ticks by the timebase ratio into nanoseconds, then into seconds: with numer 1, denom
    // 1 and 2.5e9 ticks that is 2.5.
    return ticks * base.numer / base.denom / 1e9;
  };
}

RunTimer::RunTimer(SecondsClock clock) : clock_(std::move(clock)) {}

void RunTimer::start() {
  std::lock_guard<std::mutex> guard(lock_);
  started_ = true;
  running_ = true;
  // A second start() begins a new run from now, dropping the old start.
  start_ = clock_();
}

void RunTimer::stop() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!running_)
    return;
  running_ = false;
  stop_ = clock_();
}

std::string RunTimer::elapsed_string() const {
  std::lock_guard<std::mutex> guard(lock_);
  if (!started_)
    return "-";
  double end = running_ ? clock_() : stop_;
  double elapsed = end - start_;
  // A clock that steps backwards shows zero instead of a negative time.
  return Timer::elapsed_string(elapsed > 0.0 ? elapsed : 0.0);
}

}  // namespace app_internal
