#ifndef CLI_THERMAL_COMMAND_H_
#define CLI_THERMAL_COMMAND_H_

#include <cstdint>
#include <string>

#include "cli/command_support.h"

// corvalane thermal [--output DIR] [--duration SECONDS]
//
// Runs the thermal benchmark: a steady load on two workers with a report of
// every processor's clock every 5 seconds, printed as it comes, until Ctrl-C
// or the end of --duration. The result is named by the start of the run in
// whole seconds since 1970 and saved in "Thermal Benchmarks" under the
// results folder when the run ends. Exit codes: 0 saved, 1 failed, 2 bad
// options. Call it on the main thread with no other thread running.

struct ThermalCommandOptions {
  // The results folder; empty means the user's data directory for the program.
  std::string output_directory;
  // Seconds after which the run ends by itself; 0 runs until Ctrl-C.
  int64_t duration_seconds = 0;
  bool help = false;
};

extern const char kThermalUsage[];

// Reads argv[1..argc-1]: --output DIR, --duration SECONDS (1 to 8640000)
// and --help. False with a one-line *error naming the offending argument.
[[nodiscard]] bool parse_thermal_options(int argc,
                                         const char* const* argv,
                                         ThermalCommandOptions* options,
                                         std::string* error);

int run_thermal_command(int argc, const char* const* argv, CommandIo& io);

#endif  // CLI_THERMAL_COMMAND_H_
