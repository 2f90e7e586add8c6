#ifndef CLI_RUN_OPTIONS_H_
#define CLI_RUN_OPTIONS_H_

#include <string>

#include "cli/command_support.h"
#include "corvalane/driver_options.h"

// The options of every command that runs workloads, read the same way
// everywhere (the benchmark, a single workload):
//   --iterations N   1 to 100000 (default 4)
//   --threads N      1 to 1024 (default: the processors this process may run
//                    on, at least 2)
//   --size 0|1       (default 0)
//   --single-only | --multi-only   (exclusive; repeating one is harmless)

// The help lines of those options, for a command's usage text.
extern const char kRunOptionsHelp[];

namespace cli_internal {

// What read_run_option made of the reader's current argument.
enum class RunOption { kNotOne, kRead, kBad };

// Reads the current argument into *options when it is one of the run
// options; kBad with *error saying what was wrong.
RunOption read_run_option(OptionReader* reader, DriverOptions* options, std::string* error);

// The one-iteration warning for the options, "" when they time more than one.
std::string one_iteration_warning(const DriverOptions& options);

}  // namespace cli_internal

#endif  // CLI_RUN_OPTIONS_H_
