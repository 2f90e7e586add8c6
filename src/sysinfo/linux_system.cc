#include "sysinfo/linux_system.h"

#include <utility>

#include "platform/battery.h"
#include "platform/cpu_frequency.h"
#include "platform/os_release.h"
#include "platform/power_profile.h"
#include "sysinfo/ios_model.h"
#include "sysinfo/processor_clock.h"
#include "sysinfo/sysctl_query.h"

LinuxSystem::LinuxSystem() : LinuxSystem(platform::SystemSource::live()) {}

LinuxSystem::LinuxSystem(platform::SystemSource source) : source_(std::move(source)) {}

LinuxSystem::~LinuxSystem() = default;

std::string LinuxSystem::system_name() {
  return "Linux";
}

std::string LinuxSystem::os() const {
  return platform::os_description(source_);
}

std::string LinuxSystem::model_id() const {
  return sysctlbynamestring("hw.machine");
}

std::string LinuxSystem::motherboard() const {
  return sysctlbynamestring("hw.model");
}

std::string LinuxSystem::model() const {
  std::string name = iOSModel::find_model(model_id()).name;
  return name.empty() ? model_id() : name;
}

uint64_t LinuxSystem::cpu_frequency() const {
  if (uint64_t hertz = call_sysctl("hw.cpufrequency"))
    return hertz;
  // Table clocks stay below 4295 MHz, so the 32-bit product cannot wrap.
  uint32_t table_hertz = iOSModel::find_model(model_id()).mhz * 1000000u;
  if (table_hertz != 0)
    return table_hertz;
  return estimate_processor_clock(20);
}

uint64_t LinuxSystem::cpu_current_frequency(int index) const {
  if (uint64_t hertz = platform::current_cpu_frequency(source_, index))
    return hertz;
  // Neither cpufreq nor /proc/cpuinfo has it (boards without a frequency
  // driver, some virtual machines): measured on the calling thread. A
  // processor the machine does not have has no clock.
  if (index < 0 || static_cast<uint64_t>(index) >= thread_count())
    return 0;
  return estimate_processor_clock(kCurrentClockRuns);
}

int64_t LinuxSystem::power_mode() const {
  return static_cast<int64_t>(platform::read_power_mode(source_));
}

int32_t LinuxSystem::battery_level() const {
  return platform::read_battery(source_).level;
}

int32_t LinuxSystem::battery_state() const {
  return static_cast<int32_t>(platform::read_battery(source_).state);
}
