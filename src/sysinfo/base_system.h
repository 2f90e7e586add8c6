#ifndef SYSINFO_BASE_SYSTEM_H_
#define SYSINFO_BASE_SYSTEM_H_

#include <cstdint>
#include <string>

#include "sysinfo/processor.h"

// The firmware's description of the machine. No platform here supplies one.
struct SmbiosTable;

// Always null: there is no firmware table to read.
const SmbiosTable* fetch_smbios();

// The program's one description of the machine it runs on. Every operation
// has an answer; what cannot be read is 0, -1 (battery level) or the empty
// text, never an error. Processor questions are answered from the embedded
// Processor, gathered when the object is built; subclasses answer the rest
// for their platform.
//
// Built once on the main thread; afterwards any thread may call it.
class BaseSystem {
 public:
  virtual ~BaseSystem();
  BaseSystem(const BaseSystem&) = delete;
  BaseSystem& operator=(const BaseSystem&) = delete;

  // The system's name and the architecture the binary was built for,
  // "Linux x86_64" or "Linux AArch64".
  virtual std::string platform() const;
  // The compiler that built the binary, "GCC 12.2.0" or "Clang 16.0.6".
  virtual std::string compiler() const;
  virtual std::string os() const;
  virtual std::string model() const;
  virtual std::string model_id() const;
  virtual std::string motherboard() const;
  virtual std::string bios() const;
  virtual std::string chassis_manufacturer() const;
  virtual uint64_t chassis_type() const;
  virtual std::string cpu_name() const;
  virtual std::string cpu_brand() const;
  virtual std::string cpu_id() const;
  virtual uint64_t thread_count() const;
  virtual uint64_t core_count() const;
  virtual uint64_t processor_count() const;  // packages
  virtual uint64_t cpu_frequency() const;    // Hz
  // The current clock of one logical processor, Hz.
  virtual uint64_t cpu_current_frequency(int index) const;
  virtual uint64_t cpu_l1_inst_cache() const;  // bytes
  virtual uint64_t cpu_l1_data_cache() const;
  virtual uint64_t cpu_l2_cache() const;
  virtual uint64_t cpu_l3_cache() const;
  virtual uint64_t cpu_l4_cache() const;
  virtual uint64_t cpu_l1_inst_cache_count() const;
  virtual uint64_t cpu_l1_data_cache_count() const;
  virtual uint64_t cpu_l2_cache_count() const;
  virtual uint64_t cpu_l3_cache_count() const;
  virtual uint64_t cpu_l4_cache_count() const;
  virtual uint64_t bus_frequency() const;  // Hz
  virtual uint64_t memory_size() const;    // bytes
  virtual std::string memory_type() const;
  // 0 not supported, 1 normal, 2 low power.
  virtual int64_t power_mode() const;
  virtual int64_t battery_current() const;
  virtual int32_t battery_health() const;
  // Percent; -1 when the machine reports no level.
  virtual int32_t battery_level() const;
  // 0 unknown, 1 charging, 2 full, 3 unplugged.
  virtual int32_t battery_state() const;
  virtual std::string battery_technology() const;
  virtual int64_t battery_temperature() const;
  virtual int64_t battery_voltage() const;

 protected:
  // Gathers the processor description through the named kernel values.
  BaseSystem();

 private:
  Processor processor_;
};

#endif  // SYSINFO_BASE_SYSTEM_H_
