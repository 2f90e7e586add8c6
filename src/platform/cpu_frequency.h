#ifndef PLATFORM_CPU_FREQUENCY_H_
#define PLATFORM_CPU_FREQUENCY_H_

#include <cstdint>

#include "platform/system_source.h"

namespace platform {

// The current clock of one logical processor in Hz: cpufreq's
// scaling_cur_freq, else the "cpu MHz" of its /proc/cpuinfo block, else 0.
// Safe on any thread.
uint64_t current_cpu_frequency(const SystemSource& source, int cpu);

}  // namespace platform

#endif  // PLATFORM_CPU_FREQUENCY_H_
