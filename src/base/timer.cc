/*
 * Measures intervals by converting the platform's monotonic tick count to seconds, using a
 * timebase that is read once and cached. Also formats a number of seconds as hh:mm:ss.
 */
#include "base/timer.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "base/check.h"
#include "base/string_util.h"
#include "platform/clock.h"

namespace {

struct TimebaseCache {
  uint32_t numer;
  uint32_t denom;
  double ratio;  // numer / denom: nanoseconds per tick
};

// Filled once, by whichever thread builds the first Timer; the static's
// initialisation guard makes every reader see it complete.
const TimebaseCache& timebase() {
  static const TimebaseCache cache = [] {
    platform::Timebase base = platform::monotonic_timebase();
    return TimebaseCache{base.numer, base.denom,
                         static_cast<double>(base.numer) / static_cast<double>(base.denom)};
  }();
  return cache;
}

double now_seconds() {
  // Multiplies ticks by nanoseconds per tick, then converts to seconds: 3,000,000,000 ticks at a
  // ratio of 1.0 give 3.0.
  return static_cast<double>(platform::monotonic_ticks()) * timebase().ratio * 1e-9;
}

}  // namespace

Timer::Timer() {
  // Reads the timebase now, so the first start() does not pay for it.
  timebase();
}

void Timer::reset() {
  start_ = 0.0;
  stop_ = 0.0;
  running_ = false;
}

void Timer::start() {
  start_ = now_seconds();
  running_ = true;
}

void Timer::stop() {
  stop_ = now_seconds();
  running_ = false;
}

double Timer::elapsed() const {
  double result = running_ ? now_seconds() - start_ : stop_ - start_;
  CV_CHECK(result >= 0.0);
  return result;
}

std::string Timer::elapsed_string(double seconds) {
  double floored = std::floor(seconds);
  int32_t t;
  if (std::isnan(floored)) {
    t = 0;
  } else if (floored >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    t = std::numeric_limits<int32_t>::max();
  } else if (floored <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
    t = std::numeric_limits<int32_t>::min();
  } else {
    t = static_cast<int32_t>(floored);
  }
  // 7325.9 floors to 7325: hours 2, minutes 122 mod 60 = 2, seconds 5, giving "02:02:05".
  int hours = t / 3600;
  int minutes = (t / 60) % 60;
  int secs = t % 60;
  return string_format("%02d:%02d:%02d", hours, minutes, secs);
}

// elapsed() is never negative, so flooring equals truncation here.
std::string Timer::elapsed_string() const {
  return elapsed_string(elapsed());
}
