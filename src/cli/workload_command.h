#ifndef CLI_WORKLOAD_COMMAND_H_
#define CLI_WORKLOAD_COMMAND_H_

#include <cstdint>
#include <string>

#include "cli/command_support.h"
#include "corvalane/driver_options.h"

// corvalane workload <id> [--iterations N] [--threads N] [--size 0|1]
//                         [--single-only|--multi-only]
// corvalane workload --list
//
// Runs one workload through Workload::run, single-threaded and then
// multi-threaded unless told otherwise, and prints its rate, thread count and
// iteration statistics. Ctrl-C cancels at the next iteration boundary; the
// command then prints only what was measured and exits 130. --list prints
// every workload id with its name and whether this program builds it.

struct WorkloadCommandOptions {
  uint32_t id = 0;  // 0: none given
  DriverOptions run;
  bool list = false;
  bool help = false;
};

extern const char kWorkloadUsage[];

// Reads argv[1..]: one workload id, the run options (run_options.h), --list
// and --help. The id is checked only for its form here. False with *error
// naming what was wrong.
[[nodiscard]] bool parse_workload_options(int argc,
                                          const char* const* argv,
                                          WorkloadCommandOptions* options,
                                          std::string* error);

int run_workload_command(int argc, const char* const* argv, CommandIo& io);

#endif  // CLI_WORKLOAD_COMMAND_H_
