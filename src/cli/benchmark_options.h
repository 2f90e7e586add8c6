#ifndef CLI_BENCHMARK_OPTIONS_H_
#define CLI_BENCHMARK_OPTIONS_H_

#include <string>

#include "corvalane/driver_options.h"

// The command line of `corvalane benchmark`.
struct BenchmarkCommandOptions {
  DriverOptions driver;
  // The results folder; empty means the user's data directory for the program.
  std::string output_directory;
  bool help = false;
};

extern const char kBenchmarkUsage[];

// Reads argv[1..argc-1] (argv[0] is the subcommand's name):
//   --iterations N   1 to 100000
//   --threads N      1 to 1024
//   --size 0|1
//   --single-only | --multi-only   (exclusive)
//   --output DIR     not empty
//   --help, -h
// A value may also follow an equals sign ("--threads=4"). Returns false with
// a one-line *error naming the offending argument.
[[nodiscard]] bool parse_benchmark_options(int argc, const char* const* argv,
                                           BenchmarkCommandOptions* options, std::string* error);

#endif  // CLI_BENCHMARK_OPTIONS_H_
