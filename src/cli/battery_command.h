#ifndef CLI_BATTERY_COMMAND_H_
#define CLI_BATTERY_COMMAND_H_

#include <string>

#include "cli/command_support.h"

// corvalane battery [--output DIR]
//
// Runs the battery benchmark: a steady load on two workers with a report of
// the battery every 10 seconds, printed as it comes, until the charger is
// connected after the machine ran on its battery, or Ctrl-C. The result is
// named by the start of the run in whole seconds since 1970 and saved in
// "Battery Benchmarks" under the results folder after every report, so a run
// that is cut short keeps what it measured, and once more at the end. A
// machine without a battery gets a warning; its run ends only with Ctrl-C.
// Exit codes: 0 saved, 1 failed, 2 bad options. Call it on the main thread
// with no other thread running.

struct BatteryCommandOptions {
  // The results folder; empty means the user's data directory for the program.
  std::string output_directory;
  bool help = false;
};

extern const char kBatteryUsage[];

// Reads argv[1..argc-1]: --output DIR and --help. False with a one-line
// *error naming the offending argument.
[[nodiscard]] bool parse_battery_options(int argc,
                                         const char* const* argv,
                                         BatteryCommandOptions* options,
                                         std::string* error);

int run_battery_command(int argc, const char* const* argv, CommandIo& io);

#endif  // CLI_BATTERY_COMMAND_H_
