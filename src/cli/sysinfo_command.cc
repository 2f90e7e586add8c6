/*
 * Prints the system metrics as "label: value" lines. The options accept nothing beyond help.
 * sysinfo_report tries each metric number from 1 to 44 through a lookup and keeps those it finds,
 * and run_sysinfo_command writes the rows through visible_text.
 */
#include "cli/sysinfo_command.h"

#include <string_view>

#include "base/string_util.h"

const char kSysinfoUsage[] =
    "usage: corvalane sysinfo\n"
    "\n"
    "Measures the system once and prints every cached metric in ascending\n"
    "number, as its label and value (\"unknown\" where the machine does not tell).\n"
    "  --help, -h  this text\n";

bool parse_sysinfo_options(int argc,
                           const char* const* argv,
                           SysinfoCommandOptions* options,
                           std::string* error) {
  cli_internal::OptionReader reader(argc, argv);
  // Any argument that next hands back is unexpected, so the loop body ends parsing on its first
  // pass; next records help through options->help.
  while (reader.next(&options->help)) {
    *error = reader.unexpected();
    return false;
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> sysinfo_report(
    const std::function<bool(SystemMetricType, SystemMetric&)>& lookup) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (int32_t number = 1; number <= 44; ++number) {
    const auto type = static_cast<SystemMetricType>(number);
    SystemMetric metric;
    // A number the lookup does not find is skipped and leaves no row. The fetched metric only
    // decides whether a row appears, since sysinfo_shown_value is given the lookup itself.
    if (!lookup(type, metric))
      continue;
    rows.emplace_back(sysinfo_name(type), sysinfo_shown_value(type, lookup));
  }
  return rows;
}

int run_sysinfo_command(int argc, const char* const* argv, CommandIo& io) {
  SysinfoCommandOptions options;
  if (const std::optional<int> ended = start_command(io, {.name = "sysinfo",
                                                          .parse =
                                                              [&](std::string* error) {
                                                                return parse_sysinfo_options(
                                                                    argc, argv, &options, error);
                                                              },
                                                          .help = &options.help,
                                                          .usage = kSysinfoUsage})) {
    return *ended;
  }
  for (const auto& [label, value] : sysinfo_report(sysinfo_value)) {
    *io.out << visible_text(label + ": " + value) << "\n";
  }
  return 0;
}
