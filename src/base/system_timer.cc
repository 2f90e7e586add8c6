/*
 * Takes the platform's wall-clock seconds at start() and stop(); elapsed() subtracts the start
 * from the current reading while running, and from the stop otherwise.
 */
#include "base/system_timer.h"

#include "platform/clock.h"

namespace {

double wall_seconds() {
  return static_cast<double>(platform::wall_clock_seconds());
}

}  // namespace

void SystemTimer::start() {
  start_ = wall_seconds();
  running_ = true;
}

void SystemTimer::stop() {
  stop_ = wall_seconds();
  running_ = false;
}

double SystemTimer::elapsed() const {
  return running_ ? wall_seconds() - start_ : stop_ - start_;
}
