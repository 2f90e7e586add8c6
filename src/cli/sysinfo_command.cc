#include "cli/sysinfo_command.h"

#include <string_view>

#include "base/string_util.h"

const char kSysinfoUsage[] =
    "usage: corvalane sysinfo\n"
    "\n"
    "Measures the system once and prints every cached metric in ascending\n"
    "number, as its label and value (\"unknown\" where the machine does not tell).\n"
    "  --help, -h  this text\n";

namespace {

constexpr char kUnknown[] = "unknown";

using M = SystemMetricType;

// Integer metrics whose 0 means the machine did not say.
bool is_measure(M type) {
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
      return true;
    default:
      return false;
  }
}

// The size metric of a cache count: a count is only known with its size.
bool cache_size_of_count(M type, M* size) {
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
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  const size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace

bool parse_sysinfo_options(int argc,
                           const char* const* argv,
                           SysinfoCommandOptions* options,
                           std::string* error) {
  cli_internal::OptionReader reader(argc, argv);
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
    if (!lookup(type, metric))
      continue;
    std::string value = trimmed(metric.string);
    M size_type;
    if (is_measure(type) && metric.integer <= 0) {
      value = kUnknown;
    } else if (cache_size_of_count(type, &size_type)) {
      SystemMetric size;
      if (metric.integer <= 0 || !lookup(size_type, size) || size.integer <= 0)
        value = kUnknown;
    }
    if (value.empty())
      value = kUnknown;
    rows.emplace_back(sysinfo_name(type), value);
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
