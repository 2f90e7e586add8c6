#ifndef SYSINFO_LINUX_SYSTEM_H_
#define SYSINFO_LINUX_SYSTEM_H_

#include <cstdint>
#include <string>

#include "platform/system_source.h"
#include "sysinfo/darwin_system.h"

// The system object on Linux, the only concrete one the program creates. It
// answers the machine's own texts, model, clock, power mode and battery:
//   os()           "<PRETTY_NAME> (kernel <release>)", or "Linux <release>"
//   model_id()     "hw.machine" (DMI product name or device-tree model)
//   motherboard()  "hw.model" (DMI board name or device-tree model)
//   model()        the device table's name for model_id(), else model_id()
//   cpu_frequency()  "hw.cpufrequency", else the device table, else a timed
//                  estimate of 20 runs
//   cpu_current_frequency(i)  cpufreq, else /proc/cpuinfo, else a timed
//                  estimate of 5 runs (0 for a negative index)
//   power_mode()   from the ACPI platform profile
//   battery_level(), battery_state()  from the first system battery
// Everything else is DarwinSystem's and BaseSystem's.
//
// Built once on the main thread; afterwards the battery and frequency
// operations are called from driver threads. Nothing here changes after
// construction, so that is safe.
class LinuxSystem : public DarwinSystem {
 public:
  // The running machine.
  LinuxSystem();
  // Battery, power profile, current clocks and the OS text are read from
  // source. The processor description and the other named kernel values
  // always come through the process-wide sysctl reader.
  explicit LinuxSystem(platform::SystemSource source);
  ~LinuxSystem() override;

  // "Linux".
  static std::string system_name();

  std::string os() const override;
  std::string model() const override;
  std::string model_id() const override;
  std::string motherboard() const override;
  uint64_t cpu_frequency() const override;
  uint64_t cpu_current_frequency(int index) const override;
  int64_t power_mode() const override;
  int32_t battery_level() const override;
  int32_t battery_state() const override;

 private:
  platform::SystemSource source_;
};

#endif  // SYSINFO_LINUX_SYSTEM_H_
