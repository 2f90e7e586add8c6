/*
 * Sends the process's command line to one command from a fixed table. run_corvalane looks only at
 * argv[1]: the help words and --version are answered directly, a name found in kCommands runs that
 * command, and anything else is an unknown command with status 2. print_usage lists the same
 * table, so a command becomes both runnable and listed by its one row there.
 */
#include "cli/commands.h"

#include <exception>
#include <string_view>

#include "base/build_info.h"
#include "base/string_util.h"
#include "cli/battery_command.h"
#include "cli/benchmark_command.h"
#include "cli/serve_command.h"
#include "cli/show_command.h"
#include "cli/sysinfo_command.h"
#include "cli/thermal_command.h"
#include "cli/upload_command.h"
#include "cli/workload_command.h"
#include "platform/exception_text.h"

namespace {

// Row order is the order of the usage list and of commands(); the loop runs the first row whose
// name matches, so names must differ.
constexpr Command kCommands[] = {
    {"battery", "run the battery benchmark until the charger is connected and save its result",
     run_battery_command},
    {"benchmark", "run the processor benchmark and save its result", run_benchmark_command},
    {"serve", "run the application as a local web page", run_serve_command},
    {"show", "show a saved result as text, HTML, CSV, XML or a comparison chart", run_show_command},
    {"sysinfo", "print the system information", run_sysinfo_command},
    {"thermal", "run the thermal benchmark until Ctrl-C and save its result", run_thermal_command},
    {"upload", "upload a saved result to the result browser", run_upload_command},
    {"workload", "run one workload and print its rate", run_workload_command},
};

void print_usage(std::ostream& out) {
  out << "usage: corvalane <command> [options]\n       corvalane --help | --version\n\n"
      << "commands:\n";
  for (const Command& command : kCommands) {
    // "%-12s" pads each name to 12 columns so the summaries line up; a longer name would push its
    // summary right.
    out << string_format("  %-12s %s\n", command.name, command.summary);
  }
  out << "\nRun 'corvalane <command> --help' for a command's options.\n";
}

}  // namespace

std::span<const Command> commands() {
  return kCommands;
}

int run_corvalane(int argc, const char* const* argv, CommandIo& io) {
  // No command at all is a usage error: the list goes to the error stream with status 2, while an
  // asked-for --help goes to io.out with status 0.
  if (argc < 2) {
    print_usage(*io.err);
    return 2;
  }
  const std::string_view first(argv[1]);
  if (first == "--help" || first == "-h" || first == "help") {
    print_usage(*io.out);
    return 0;
  }
  if (first == "--version") {
    *io.out << "corvalane " << build_info::version() << "\n";
    return 0;
  }
  for (const Command& command : kCommands) {
    if (first != command.name)
      continue;
    // Whatever a command lets escape still ends in a message and status 1,
    // never in a bare abort.
    try {
      // Shifted by one so the command sees its own name as argv[0]: "corvalane show a.json" gives
      // it argc 2 and argv {"show", "a.json"}.
      return command.run(argc - 1, argv + 1, io);
    } catch (const std::exception& e) {
      // Only exceptions derived from std::exception are caught here, and the message carries the
      // command's name.
      return report_failure(io, command.name, platform::exception_text(e, "failed"));
    }
  }
  *io.err << "corvalane: unknown command '" << first << "'\nTry 'corvalane --help'.\n";
  return 2;
}
