#ifndef SYSINFO_PROCESSOR_CLOCK_H_
#define SYSINFO_PROCESSOR_CLOCK_H_

#include <cstdint>

// The timing kernel of the clock estimate: a chain of dependent additions of
// 1, 52 per pass, until the sum exceeds n. Each addition waits for the one
// before, so a pass costs one cycle per addition on any processor that adds
// in one cycle; with n = 9,999,999 that is 10,000,016 additions, about
// 10.009 million cycles with the loop's compare and branch.
void ios_processor_clock(uint64_t n);

// The processor clock in Hz from the fastest of `runs` timed calls of
// ios_processor_clock(9999999): whole megahertz (10.009 / best seconds,
// truncated) times 1,000,000. Runs on the calling thread and measures the
// core it runs on.
uint64_t estimate_processor_clock(int runs);

// Runs of the estimate for a current clock that no file tells: fewer than
// the 20 of the processor's clock, since a thermal run asks at every report.
inline constexpr int kCurrentClockRuns = 5;

// The estimate for a fastest run of best_seconds; 0 when that is not a
// usable time.
uint64_t processor_clock_from_time(double best_seconds);

#endif  // SYSINFO_PROCESSOR_CLOCK_H_
