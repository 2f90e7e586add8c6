#ifndef CLI_SYSINFO_COMMAND_H_
#define CLI_SYSINFO_COMMAND_H_

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command_support.h"
#include "sysinfo/sysinfo.h"

// corvalane sysinfo
//
// Measures the system once and prints every cached metric in ascending
// number as "<label>: <value>", each value as every form shows it
// (sysinfo_shown_value: "unknown" where the machine did not tell, such as a
// cache of size 0 or an empty model text).

struct SysinfoCommandOptions {
  bool help = false;
};

extern const char kSysinfoUsage[];

// Reads argv[1..]: only --help (or -h). False with *error otherwise.
[[nodiscard]] bool parse_sysinfo_options(int argc,
                                         const char* const* argv,
                                         SysinfoCommandOptions* options,
                                         std::string* error);

// The report's rows, label and value, for every metric `lookup` holds (the
// metric cache's sysinfo_value in the command).
std::vector<std::pair<std::string, std::string>> sysinfo_report(
    const std::function<bool(SystemMetricType, SystemMetric&)>& lookup);

int run_sysinfo_command(int argc, const char* const* argv, CommandIo& io);

#endif  // CLI_SYSINFO_COMMAND_H_
