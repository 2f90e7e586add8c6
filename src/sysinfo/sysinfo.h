#ifndef SYSINFO_SYSINFO_H_
#define SYSINFO_SYSINFO_H_

#include <cstdint>
#include <functional>
#include <string>

class LinuxSystem;

// The numbered system metrics. The numbers are the interface between the
// cache, the result documents and the screens, and fix the order in which
// documents list them. 33 to 35 have no name.
enum class SystemMetricType : int32_t {
  platform = 1,
  compiler = 2,
  os = 3,
  modelid = 4,
  model = 5,
  motherboard = 6,
  processorid = 7,
  processorbrand = 8,
  processor = 9,
  processorcodename = 10,
  processorpackage = 11,
  threads = 12,
  cores = 13,
  processors = 14,  // packages
  processorfrequency = 15,
  processorstockfrequency = 16,
  processorl1i = 17,
  processorl1icount = 18,
  processorl1d = 19,
  processorl1dcount = 20,
  processorl2 = 21,
  processorl2count = 22,
  processorl3 = 23,
  processorl3count = 24,
  busfrequency = 25,
  busstockfrequency = 26,
  memory = 27,
  memorytype = 28,
  bios = 29,
  northbridge = 30,
  southbridge = 31,
  gpu1 = 32,
  build = 36,
  build_tags = 37,
  secure = 38,
  processorl4 = 39,
  processorl4count = 40,
  chassis_manufacturer = 41,
  chassis_type = 42,
  governor = 43,
  power_mode = 44,
};

// How sysinfo_format renders an integer.
enum class SystemMetricUnitType : int32_t {
  count = 1,        // plain decimal
  hertz = 2,        // by 1000s, "Hz"
  bytes = 3,        // by 1024s, "B"
  millivolts = 4,   // volts by 1000s, "V"
  microamps = 5,    // amperes by 1000s, "Amps"
  celsius = 6,      // by 1000s, "C"
  hexadecimal = 7,  // "0x" and lower-case digits
};

// One cached metric: an integer metric's value and its display text, or a
// text metric's text with integer 0.
struct SystemMetric {
  int64_t integer = 0;
  std::string string;
};

// The localised label of a metric (string-table key "sysinfo_" and its
// name); "" for 33 to 35 and numbers outside 1 to 44, without touching the
// string table. Any thread.
std::string sysinfo_name(SystemMetricType metric);

// value as display text in unit: 1300000000 hertz is "1.30 GHz", 32768 bytes
// "32.0 KB", 2 hexadecimal "0x2". Magnitude prefixes (K, M, G, T, P, E) and
// suffixes are fixed, never localised; numbers use "." whatever the locale.
// A unit outside 1 to 7 scales by 1000s with no suffix. Any thread.
std::string sysinfo_format(long long value, SystemMetricUnitType unit);

// The word shown for a value the machine did not tell: the text under
// "document.value.unknown" ("unknown"). Any thread.
std::string sysinfo_unknown();

// Gives one metric: true with it, false when there is none (sysinfo_value
// for the cache; a document reads its own metric nodes).
using SysinfoLookup = std::function<bool(SystemMetricType, SystemMetric&)>;

// The metric `type` as every form shows it (the sysinfo command, the result
// reports and pages, the main screen): its display text without surrounding
// blanks and tabs, or sysinfo_unknown() where the machine did not tell: a
// metric `lookup` lacks, an empty text, a count, size or frequency of 0 or
// less, a cache count whose cache size is not known, power mode 0 ("not
// supported"; 1 and 2 keep their texts). Only what is shown changes: the
// cache and the documents keep their values as measured. Any thread, as far
// as `lookup` allows.
//   processorl2 {0, "0.00 B"} is "unknown"; model {0, " "} is "unknown";
//   processor {0, "Some CPU  "} is "Some CPU"; power_mode {2, "0x2"} is "0x2".
std::string sysinfo_shown_value(SystemMetricType type, const SysinfoLookup& lookup);

// The metric cache. It is filled once at start-up on the main thread, from
// the one system object, with 27 metrics; afterwards it is only read. The
// readers fill it first if nobody has. Only sysinfo_value_string and
// sysinfo_value_integer can add to it (a default entry for a metric it did
// not hold), so call them only with cached metrics once other threads run.

// The system object, created by the first call (not thread-safe: the first
// call comes from main). Never destroyed.
LinuxSystem* system_instance();

// Makes system the system object and fills the cache again from it. A null
// system makes the fill create one.
void initialize_system_instance(LinuxSystem* system);

// Fills the cache from the system object, creating it when there is none.
void initialize_sysinfo_cache();

// True with a copy of the cached metric when the cache holds it; false, with
// metric untouched, otherwise. Never adds to the cache.
bool sysinfo_value(SystemMetricType type, SystemMetric& metric);

// The cached display text or integer; for a metric the cache does not hold,
// "" or 0, and a default entry is added for it.
std::string sysinfo_value_string(SystemMetricType type);
int64_t sysinfo_value_integer(SystemMetricType type);

// Asked of the kernel on every call: logical processors ("hw.logicalcpu",
// else "hw.ncpu", else 1) and physical memory in bytes ("hw.memsize", 0 when
// unknown). Any thread.
uint32_t threads_available();
uint64_t memory_size();

#endif  // SYSINFO_SYSINFO_H_
