// The metric cache, the system object and the direct queries.

#include "sysinfo/sysinfo.h"

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "platform/sysctl.h"
#include "sysinfo/linux_system.h"
#include "sysinfo/sysctl_query.h"

namespace {

// Keyed by metric number. It holds the 27 entries of a fill, plus any default entries that
// sysinfo_value_string or sysinfo_value_integer add for metrics it lacked.
std::map<SystemMetricType, SystemMetric> sysinfo_cache;
// Set only after a fill completes, so a fill that stops part-way is run again by the next reader.
bool sysinfo_cache_filled = false;
// Created on demand by system_instance or replaced by initialize_system_instance; nothing in this
// file deletes it.
LinuxSystem* system_object = nullptr;

using TextOperation = std::string (BaseSystem::*)() const;
using CountOperation = uint64_t (BaseSystem::*)() const;

// Pairs a text metric with the BaseSystem member function that answers it; the fill calls it on
// the system object.
struct TextRow {
  SystemMetricType metric;
  TextOperation operation;
};

// Like TextRow, but the unit also decides how sysinfo_format renders the display text.
struct IntegerRow {
  SystemMetricType metric;
  CountOperation operation;
  SystemMetricUnitType unit;
};

// Each entry exists (as a default one) before its operation runs, so an
// operation that throws leaves it in the cache as it was.
void store_text(SystemMetricType metric, const BaseSystem& system, TextOperation operation) {
  SystemMetric& entry = sysinfo_cache[metric];
  std::string text = (system.*operation)();
  entry.integer = 0;
  entry.string = std::move(text);
}

void set_integer(SystemMetric& entry, int64_t value, SystemMetricUnitType unit) {
  entry.integer = value;
  entry.string = sysinfo_format(value, unit);
}

void fill_if_needed() {
  if (!sysinfo_cache_filled)
    initialize_sysinfo_cache();
}

}  // namespace

// The object is created on the first call and the same pointer is returned afterwards; there is no
// locking, so that first call has to happen before other threads call in.
LinuxSystem* system_instance() {
  if (!system_object)
    system_object = new LinuxSystem();
  return system_object;
}

// With a null system, system_object stays null, and the fill below creates a fresh object through
// system_instance.
void initialize_system_instance(LinuxSystem* system) {
  system_object = system;
  initialize_sysinfo_cache();
}

void initialize_sysinfo_cache() {
  // Going through system_instance ensures an object exists before the first operation runs.
  const BaseSystem& system = *system_instance();

  // The order is the fill's order: model() asks model_id() and the device
  // table itself, and cpu_frequency() may run the timed estimate.
  using M = SystemMetricType;
  using U = SystemMetricUnitType;
  static constexpr TextRow kTexts[] = {
      {M::platform, &BaseSystem::platform},
      {M::compiler, &BaseSystem::compiler},
      {M::os, &BaseSystem::os},
      {M::model, &BaseSystem::model},
      {M::modelid, &BaseSystem::model_id},
      {M::motherboard, &BaseSystem::motherboard},
      {M::processor, &BaseSystem::cpu_name},
      {M::processorbrand, &BaseSystem::cpu_brand},
      {M::processorid, &BaseSystem::cpu_id},
      {M::memorytype, &BaseSystem::memory_type},
  };
  static constexpr IntegerRow kIntegers[] = {
      {M::processors, &BaseSystem::processor_count, U::count},
      {M::cores, &BaseSystem::core_count, U::count},
      {M::threads, &BaseSystem::thread_count, U::count},
      {M::processorfrequency, &BaseSystem::cpu_frequency, U::hertz},
      {M::processorl1i, &BaseSystem::cpu_l1_inst_cache, U::bytes},
      {M::processorl1d, &BaseSystem::cpu_l1_data_cache, U::bytes},
      {M::processorl2, &BaseSystem::cpu_l2_cache, U::bytes},
      {M::processorl3, &BaseSystem::cpu_l3_cache, U::bytes},
      {M::processorl4, &BaseSystem::cpu_l4_cache, U::bytes},
      {M::processorl1icount, &BaseSystem::cpu_l1_inst_cache_count, U::count},
      {M::processorl1dcount, &BaseSystem::cpu_l1_data_cache_count, U::count},
      {M::processorl2count, &BaseSystem::cpu_l2_cache_count, U::count},
      {M::processorl3count, &BaseSystem::cpu_l3_cache_count, U::count},
      {M::processorl4count, &BaseSystem::cpu_l4_cache_count, U::count},
      {M::busfrequency, &BaseSystem::bus_frequency, U::hertz},
      {M::memory, &BaseSystem::memory_size, U::bytes},
  };
  for (const TextRow& row : kTexts)
    store_text(row.metric, system, row.operation);
  for (const IntegerRow& row : kIntegers) {
    SystemMetric& entry = sysinfo_cache[row.metric];
    // Unsigned answers are kept bit for bit as signed 64-bit integers.
    uint64_t value = (system.*row.operation)();
    // An answer of 2^63 or more becomes negative here, which sysinfo_shown_value shows as unknown
    // for the measured metrics.
    set_integer(entry, static_cast<int64_t>(value), row.unit);
  }
  SystemMetric& power = sysinfo_cache[M::power_mode];
  // Power mode sits outside the tables and is stored as hexadecimal: a mode of 2 becomes {2,
  // "0x2"}.
  set_integer(power, system.power_mode(), U::hexadecimal);
  // Setting the flag last means that if anything above throws, the next reader fills the cache
  // again.
  sysinfo_cache_filled = true;
}

bool sysinfo_value(SystemMetricType type, SystemMetric& metric) {
  fill_if_needed();
  // find, not operator[], so asking for a metric the cache lacks adds nothing and leaves metric as
  // it was.
  auto it = sysinfo_cache.find(type);
  if (it == sysinfo_cache.end())
    return false;
  metric.integer = it->second.integer;
  metric.string = it->second.string;
  return true;
}

std::string sysinfo_value_string(SystemMetricType type) {
  fill_if_needed();
  // operator[] is what adds a default entry, with "" and 0, for a metric the cache does not hold.
  return sysinfo_cache[type].string;
}

int64_t sysinfo_value_integer(SystemMetricType type) {
  fill_if_needed();
  return sysinfo_cache[type].integer;
}

uint32_t threads_available() {
  unsigned char buffer[8] = {};
  size_t size = sizeof(buffer);
  if (platform::sysctlbyname("hw.logicalcpu", buffer, &size) == -1) {
    // size is reset before the fallback query because the failed call may have changed it.
    size = sizeof(buffer);
    if (platform::sysctlbyname("hw.ncpu", buffer, &size) == -1)
      return 1;
  }
  uint64_t value = 0;
  // Decodes the same widths as call_sysctl; the result is then cut to 32 bits.
  if (size == 1) {
    value = buffer[0];
  } else if (size == 2) {
    uint16_t narrow;
    std::memcpy(&narrow, buffer, sizeof(narrow));
    value = narrow;
  } else if (size == 4) {
    uint32_t narrow;
    std::memcpy(&narrow, buffer, sizeof(narrow));
    value = narrow;
  } else {
    std::memcpy(&value, buffer, sizeof(value));
  }
  return static_cast<uint32_t>(value);
}

uint64_t memory_size() {
  return call_sysctl("hw.memsize");
}
