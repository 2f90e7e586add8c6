// Metric labels and display formatting.

#include "sysinfo/sysinfo.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string_view>

#include "base/string_table.h"

namespace {

using M = SystemMetricType;

// Label keys by metric number; null where a number has no name.
constexpr const char* kMetricKeys[] = {
    nullptr,
    "sysinfo_platform",
    "sysinfo_compiler",
    "sysinfo_os",
    "sysinfo_modelid",
    "sysinfo_model",
    "sysinfo_motherboard",
    "sysinfo_processorid",
    "sysinfo_processorbrand",
    "sysinfo_processor",
    "sysinfo_processorcodename",
    "sysinfo_processorpackage",
    "sysinfo_threads",
    "sysinfo_cores",
    "sysinfo_processors",
    "sysinfo_processorfrequency",
    "sysinfo_processorstockfrequency",
    "sysinfo_processorl1i",
    "sysinfo_processorl1icount",
    "sysinfo_processorl1d",
    "sysinfo_processorl1dcount",
    "sysinfo_processorl2",
    "sysinfo_processorl2count",
    "sysinfo_processorl3",
    "sysinfo_processorl3count",
    "sysinfo_busfrequency",
    "sysinfo_busstockfrequency",
    "sysinfo_memory",
    "sysinfo_memorytype",
    "sysinfo_bios",
    "sysinfo_northbridge",
    "sysinfo_southbridge",
    "sysinfo_gpu1",
    nullptr,
    nullptr,
    nullptr,
    "sysinfo_build",
    "sysinfo_build_tags",
    "sysinfo_secure",
    "sysinfo_processorl4",
    "sysinfo_processorl4count",
    "sysinfo_chassis_manufacturer",
    "sysinfo_chassis_type",
    "sysinfo_governor",
    "sysinfo_power_mode",
};
// One slot for each number from 0 to 44, so sysinfo_name indexes the table with the metric number
// directly. A new metric needs a key here, and the count and the bound of 44 in sysinfo_name have
// to change with it.
static_assert(sizeof(kMetricKeys) / sizeof(kMetricKeys[0]) == 45);

// Indexed by the number of divisions sysinfo_format makes; index 8, "Y", is the loop's upper
// limit.
constexpr const char* kPrefixes[] = {"", "K", "M", "G", "T", "P", "E", "Z", "Y"};

// Integer metrics whose 0 means the machine did not say: a machine has at
// least one processor and some cache, memory and clock when it can tell.
bool is_measure(M type) {
  // For the metrics listed here, sysinfo_shown_value shows a value of 0 or less as unknown; any
  // other metric is shown from its text alone.
  switch (type) {
    case M::threads:
    case M::cores:
    case M::processors:
    case M::processorfrequency:
    case M::processorl1i:
    case M::processorl1d:
    case M::processorl2:
    case M::processorl3:
    case M::processorl4:
    case M::busfrequency:
    case M::memory:
    // 0 is "not supported".
    case M::power_mode:
      return true;
    default:
      return false;
  }
}

// The size metric of a cache count: a count is only known with its size.
bool cache_size_of_count(M type, M* size) {
  // *size is written only when the function returns true; otherwise the caller's variable stays
  // uninitialised.
  switch (type) {
    case M::processorl1icount:
      *size = M::processorl1i;
      return true;
    case M::processorl1dcount:
      *size = M::processorl1d;
      return true;
    case M::processorl2count:
      *size = M::processorl2;
      return true;
    case M::processorl3count:
      *size = M::processorl3;
      return true;
    case M::processorl4count:
      *size = M::processorl4;
      return true;
    default:
      return false;
  }
}

std::string trimmed(std::string_view text) {
  // Text made only of blanks and tabs returns empty, so " " becomes "" and the caller shows it as
  // unknown.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  const size_t last = text.find_last_not_of(" \t");
  // For "Some CPU  ", first is 0 and last is 7, which keeps the 8 characters "Some CPU".
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

std::string sysinfo_unknown() {
  return StringTable::instance()->get_string("document.value.unknown");
}

std::string sysinfo_shown_value(SystemMetricType type, const SysinfoLookup& lookup) {
  SystemMetric metric;
  // A metric the lookup lacks is unknown before any of its values are checked.
  if (!lookup(type, metric))
    return sysinfo_unknown();
  if (is_measure(type) && metric.integer <= 0)
    return sysinfo_unknown();
  M size_type;
  if (cache_size_of_count(type, &size_type)) {
    SystemMetric size;
    // A cache count is unknown when it is 0 or less, or when its size is missing or 0 or less:
    // processorl2count 1 with processorl2 0 shows unknown.
    if (metric.integer <= 0 || !lookup(size_type, size) || size.integer <= 0)
      return sysinfo_unknown();
  }
  std::string text = trimmed(metric.string);
  return text.empty() ? sysinfo_unknown() : text;
}

std::string sysinfo_name(SystemMetricType metric) {
  int32_t number = static_cast<int32_t>(metric);
  // The bounds check comes before indexing; numbers 33 to 35 reach the null entries and also
  // return "".
  if (number < 1 || number > 44 || !kMetricKeys[number])
    return std::string();
  return StringTable::instance()->get_string(kMetricKeys[number]);
}

std::string sysinfo_format(long long value, SystemMetricUnitType unit) {
  std::ostringstream text;
  // The classic locale keeps "." as the decimal point and adds no digit grouping, whatever the
  // global locale is.
  text.imbue(std::locale::classic());
  if (unit == SystemMetricUnitType::count) {
    text << value;
    return text.str();
  }
  if (unit == SystemMetricUnitType::hexadecimal) {
    // The cast to unsigned shows a negative value's two's-complement bits: -1 prints as
    // "0xffffffffffffffff".
    text << "0x" << std::hex << static_cast<unsigned long long>(value);
    return text.str();
  }

  // Millivolts are scaled to volts and microamps to amperes before any prefix is chosen.
  double x = static_cast<double>(value);
  if (unit == SystemMetricUnitType::millivolts)
    x = x * 0.001;
  if (unit == SystemMetricUnitType::microamps)
    x = x * 0.000001;
  const double divisor = unit == SystemMetricUnitType::bytes ? 1024.0 : 1000.0;
  int prefix = 0;
  // A 64-bit value needs at most six divisions; the bound keeps the index
  // inside the prefix table whatever happens.
  while (prefix < 8 && std::fabs(x) >= divisor) {
    x /= divisor;
    ++prefix;
  }
  double magnitude = std::fabs(x);
  // 1300000000 Hz takes three divisions to reach 1.3, which is 10 or less, so two digits give
  // "1.30 GHz". 32768 B takes one division to 32.0, which is above 10, so "32.0 KB". Exactly 100.0
  // still gets one digit.
  int digits = magnitude > 100.0 ? 0 : (magnitude > 10.0 ? 1 : 2);
  // The space and the prefix are always written, so a unit with no suffix ends in a space: 5
  // becomes "5.00 ".
  text << std::fixed << std::setprecision(digits) << x << " " << kPrefixes[prefix];
  switch (unit) {
    case SystemMetricUnitType::hertz:
      text << "Hz";
      break;
    case SystemMetricUnitType::bytes:
      text << "B";
      break;
    case SystemMetricUnitType::millivolts:
      text << "V";
      break;
    case SystemMetricUnitType::microamps:
      text << "Amps";
      break;
    case SystemMetricUnitType::celsius:
      text << "C";
      break;
    default:
      break;
  }
  return text.str();
}
