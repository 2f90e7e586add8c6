/*
 * Reads CLOCK_MONOTONIC as a nanosecond count, which is why the timebase is 1/1, and reads the
 * calendar clock through time().
 */
#include "platform/clock.h"

#include <time.h>

namespace platform {

uint64_t monotonic_ticks() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

Timebase monotonic_timebase() {
  return Timebase{1, 1};
}

int64_t wall_clock_seconds() {
  return static_cast<int64_t>(::time(nullptr));
}

}  // namespace platform
