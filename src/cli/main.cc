// The corvalane command: runs the benchmark's operations from the terminal.

#include <cstdio>
#include <string_view>

#include "base/build_info.h"
#include "cli/commands.h"
#include "cli/show_command.h"

int run_benchmark_command(int argc, char** argv);
int run_sysinfo_command(int argc, char** argv);
int run_workload_command(int argc, char** argv);

namespace {

// One row per subcommand; see commands.h.
constexpr Command kCommands[] = {
    {nullptr, nullptr, nullptr},  // Keeps the table non-empty.
    {"benchmark", "run the processor benchmark and save its result", run_benchmark_command},
    {"show", "show a saved result as text, HTML, XML or a comparison chart", run_show_command},
    {"sysinfo", "print the system information", run_sysinfo_command},
    {"workload", "run one workload and print its rate", run_workload_command},
};

void print_usage(FILE* out) {
  std::fputs("usage: corvalane <command> [options]\n       corvalane --help | --version\n\n",
             out);
  std::fputs("commands:\n", out);
  for (const Command& command : kCommands) {
    if (command.name) std::fprintf(out, "  %-12s %s\n", command.name, command.summary);
  }
  std::fputs("\nRun 'corvalane <command> --help' for a command's options.\n", out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    print_usage(stderr);
    return 2;
  }
  std::string_view first(argv[1]);
  if (first == "--help" || first == "-h" || first == "help") {
    print_usage(stdout);
    return 0;
  }
  if (first == "--version") {
    std::printf("corvalane %s\n", build_info::version());
    return 0;
  }
  for (const Command& command : kCommands) {
    if (command.name && first == command.name) return command.run(argc - 1, argv + 1);
  }
  std::fprintf(stderr, "corvalane: unknown command '%s'\n\n", argv[1]);
  print_usage(stderr);
  return 2;
}
