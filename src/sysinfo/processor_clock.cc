#include "sysinfo/processor_clock.h"

#include <cmath>

#include "base/timer.h"

// The empty asm after every addition claims to read and rewrite the sum, so
// the compiler must perform each addition, in order, in a register: it can
// neither fold the chain into one addition nor compute the pass count
// directly. The step sits in a register the compiler cannot see into, which
// keeps each addition a plain register add.
#define CV_CLOCK_ADD \
  sum += step;       \
  __asm__ volatile("" : "+r"(sum));
#define CV_CLOCK_ADD4 CV_CLOCK_ADD CV_CLOCK_ADD CV_CLOCK_ADD CV_CLOCK_ADD
#define CV_CLOCK_ADD52                                                                    \
  CV_CLOCK_ADD4 CV_CLOCK_ADD4 CV_CLOCK_ADD4 CV_CLOCK_ADD4 CV_CLOCK_ADD4 CV_CLOCK_ADD4     \
      CV_CLOCK_ADD4 CV_CLOCK_ADD4 CV_CLOCK_ADD4 CV_CLOCK_ADD4 CV_CLOCK_ADD4 CV_CLOCK_ADD4 \
          CV_CLOCK_ADD4

void ios_processor_clock(uint64_t n) {
  uint64_t sum = 0;
  uint64_t step = 1;
  __asm__ volatile("" : "+r"(step));
  do {
    CV_CLOCK_ADD52
  } while (sum <= n);
}

#undef CV_CLOCK_ADD52
#undef CV_CLOCK_ADD4
#undef CV_CLOCK_ADD

uint64_t processor_clock_from_time(double best_seconds) {
  if (!(best_seconds > 0.0))
    return 0;
  double megahertz = 10.009 / best_seconds;
  // Beyond 64 bits the conversion would be undefined; no real run is that fast.
  if (!(megahertz < 1.8e13))
    return 0;
  return static_cast<uint64_t>(megahertz) * 1000000;
}

uint64_t estimate_processor_clock(int runs) {
  double best = 1e10;
  for (int run = 0; run < runs; ++run) {
    Timer timer;
    timer.start();
    ios_processor_clock(9999999);
    timer.stop();
    best = std::fmin(timer.elapsed(), best);
  }
  return processor_clock_from_time(best);
}
