/*
 * Finds one processor's clock through a SystemSource, first as the cpufreq value in kHz, then as
 * the "cpu MHz" of the matching /proc/cpuinfo block, and converts either one to Hz.
 */
#include "platform/cpu_frequency.h"

#include <cmath>
#include <optional>
#include <string>

#include "platform/cpuinfo.h"

namespace platform {

uint64_t current_cpu_frequency(const SystemSource& source, int cpu) {
  if (cpu < 0)
    return 0;
  const std::string path =
      "sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpufreq/scaling_cur_freq";
  if (std::optional<std::string> text = source.read_file(path)) {
    std::optional<int64_t> khz = parse_decimal(*text);
    // Zero, a negative value or text that does not parse falls through to cpuinfo; a reading of
    // 2400000 kHz returns 2400000000 Hz.
    if (khz && *khz > 0)
      return static_cast<uint64_t>(*khz) * 1000;
  }
  if (std::optional<std::string> text = source.read_file("proc/cpuinfo")) {
    for (const CpuInfoEntry& entry : parse_cpuinfo(*text)) {
      // Below 1e7 MHz (10 THz), so the product stays far inside 64 bits.
      if (entry.processor == cpu && entry.mhz && *entry.mhz > 0 && *entry.mhz < 1e7) {
        return static_cast<uint64_t>(std::llround(*entry.mhz * 1e6));
      }
    }
  }
  return 0;
}

}  // namespace platform
