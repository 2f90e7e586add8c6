#ifndef PLATFORM_SYSCTL_H_
#define PLATFORM_SYSCTL_H_

#include <cstddef>
#include <string_view>

#include "platform/system_source.h"

namespace platform {

// Named kernel values in the Darwin manner ("hw.ncpu", "hw.memsize", ...),
// read-only. Integers come at their Darwin widths: counts as 4 bytes, sizes
// and frequencies as 8; texts with their terminating zero byte.
class Sysctl {
 public:
  virtual ~Sysctl() = default;

  // sysctlbyname's contract for a read: -1 when the name has no value here or
  // the value does not fit in *size bytes; otherwise 0, with the value
  // written to value and *size set to its length. A null value asks only for
  // the length.
  virtual int get(std::string_view name, void* value, size_t* size) const = 0;
};

// Answers the names from a Linux tree:
//   hw.machine        DMI product_name, else the device-tree model
//   hw.model          DMI board_name, else the device-tree model
//   hw.cpufrequency   the highest cpufreq base_frequency (else cpuinfo_max_freq)
//   hw.busfrequency   never: Linux has no such value
//   hw.memsize        physical pages times the page size
//   hw.logicalcpu     online CPUs;  hw.ncpu  configured CPUs
//   hw.physicalcpu    distinct (package, core) pairs of the topology or cpuinfo
//   hw.packages       distinct packages of the topology or cpuinfo
//   machdep.cpu.logical_per_package   cpuinfo "siblings"
//   machdep.cpu.brand_string          cpuinfo "model name"
//   hw.l1icachesize, hw.l1dcachesize, hw.l2cachesize, hw.l3cachesize
//                     the caches of cpu0 in sys/devices/system/cpu/cpu0/cache
// Every read goes to the files again. Safe on any thread.
class LinuxSysctl final : public Sysctl {
 public:
  explicit LinuxSysctl(SystemSource source);

  int get(std::string_view name, void* value, size_t* size) const override;

 private:
  SystemSource source_;
};

// Reads through the process-wide reader: a LinuxSysctl over the live machine,
// unless a test has installed another.
int sysctlbyname(const char* name, void* value, size_t* size);

// Installs a reader as the process-wide one for its own lifetime and then
// restores the previous one. For tests: install before other threads read.
// The reader must outlive the scope.
class ScopedSysctlOverride {
 public:
  explicit ScopedSysctlOverride(const Sysctl* sysctl);
  ScopedSysctlOverride(const ScopedSysctlOverride&) = delete;
  ScopedSysctlOverride& operator=(const ScopedSysctlOverride&) = delete;
  ~ScopedSysctlOverride();

 private:
  const Sysctl* previous_;
};

}  // namespace platform

#endif  // PLATFORM_SYSCTL_H_
