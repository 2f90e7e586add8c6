// corvalane sysinfo: the system information the benchmark records, as the
// system-information screen shows it.

#include <cstdio>
#include <cstring>
#include <string>

#include "base/logging.h"
#include "sysinfo/linux_system.h"
#include "sysinfo/sysinfo.h"

int run_sysinfo_command(int argc, char** argv) {
  if (argc > 1) {
    bool help = std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0;
    std::fputs("usage: corvalane sysinfo\n\n"
               "Measures the system once and prints every cached metric in ascending\n"
               "number, as its label and value.\n",
               help ? stdout : stderr);
    return help ? 0 : 2;
  }
  initialize_system_instance(system_instance());
  // As at start-up: once the system is measured, only errors are logged.
  logging::SetMinLogLevel(logging::kError);
  for (int32_t number = 1; number <= 44; ++number) {
    SystemMetricType type = static_cast<SystemMetricType>(number);
    SystemMetric metric;
    if (!sysinfo_value(type, metric)) continue;
    std::printf("%s: %s\n", sysinfo_name(type).c_str(), metric.string.c_str());
  }
  return 0;
}
