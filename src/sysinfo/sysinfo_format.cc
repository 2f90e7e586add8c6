// Metric labels and display formatting.

#include "sysinfo/sysinfo.h"

#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

#include "base/string_table.h"

namespace {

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
static_assert(sizeof(kMetricKeys) / sizeof(kMetricKeys[0]) == 45);

constexpr const char* kPrefixes[] = {"", "K", "M", "G", "T", "P", "E", "Z", "Y"};

}  // namespace

std::string sysinfo_name(SystemMetricType metric) {
  int32_t number = static_cast<int32_t>(metric);
  if (number < 1 || number > 44 || !kMetricKeys[number])
    return std::string();
  return StringTable::instance()->get_string(kMetricKeys[number]);
}

std::string sysinfo_format(long long value, SystemMetricUnitType unit) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  if (unit == SystemMetricUnitType::count) {
    text << value;
    return text.str();
  }
  if (unit == SystemMetricUnitType::hexadecimal) {
    text << "0x" << std::hex << static_cast<unsigned long long>(value);
    return text.str();
  }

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
  int digits = magnitude > 100.0 ? 0 : (magnitude > 10.0 ? 1 : 2);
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
