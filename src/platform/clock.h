#ifndef PLATFORM_CLOCK_H_
#define PLATFORM_CLOCK_H_

#include <cstdint>

namespace platform {

// Raw monotonic tick count. Ticks are nanoseconds here, so the tick-to-
// nanosecond timebase is 1/1; callers still go through the timebase so the
// conversion stays explicit.
uint64_t monotonic_ticks();

struct Timebase {
  uint32_t numer;
  uint32_t denom;
};
Timebase monotonic_timebase();

// Seconds since 1970 from the calendar clock.
int64_t wall_clock_seconds();

}  // namespace platform

#endif  // PLATFORM_CLOCK_H_
