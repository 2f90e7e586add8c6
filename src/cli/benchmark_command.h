#ifndef CLI_BENCHMARK_COMMAND_H_
#define CLI_BENCHMARK_COMMAND_H_

#include <string>

#include "cli/command_support.h"
#include "corvalane/benchmark_driver.h"
#include "corvalane/driver_options.h"

// corvalane benchmark [--iterations N] [--threads N] [--size 0|1]
//                     [--single-only|--multi-only] [--output DIR]
//
// Runs the processor benchmark with a progress display (a bar on a terminal,
// plain lines otherwise), prints the overall and section scores ("-" for a
// pass not run) and saves the result pair in "Processor Benchmarks" under the
// results folder, whose writability is checked before the run. Exit codes:
// 0 saved, 1 failed (timer error, workload failure, files not written, output
// not written), 2 bad options, 130 cancelled with Ctrl-C. Once the run has
// finished, Ctrl-C and SIGTERM wait until the pair is saved (or rolled back)
// and then end the process as they would have. Call it on the main thread
// with no other thread running; it installs and then removes a SIGINT handler.

// The command line of `corvalane benchmark`.
struct BenchmarkCommandOptions {
  DriverOptions driver;
  // The results folder; empty means the user's data directory for the program.
  std::string output_directory;
  bool help = false;
};

extern const char kBenchmarkUsage[];

// Reads argv[1..argc-1] (argv[0] is the command's name): the run options
// (run_options.h), --output DIR (not empty) and --help. Returns false with a
// one-line *error naming the offending argument.
[[nodiscard]] bool parse_benchmark_options(int argc,
                                           const char* const* argv,
                                           BenchmarkCommandOptions* options,
                                           std::string* error);

int run_benchmark_command(int argc, const char* const* argv, CommandIo& io);

// The run behind the command, for tests: `lookup`, when not empty, replaces
// the workload table's factories (BenchmarkDriver::set_factory_lookup).
int run_benchmark(const BenchmarkCommandOptions& options,
                  CommandIo& io,
                  BenchmarkDriver::FactoryLookup lookup = {});

#endif  // CLI_BENCHMARK_COMMAND_H_
