#ifndef CLI_BENCHMARK_COMMAND_H_
#define CLI_BENCHMARK_COMMAND_H_

// corvalane benchmark [--iterations N] [--threads N] [--size 0|1]
//                     [--single-only|--multi-only] [--output DIR]
//
// Runs the processor benchmark with a progress display (a bar on a terminal,
// plain lines otherwise), prints the overall and section scores and saves the
// result pair in "Processor Benchmarks" under the results folder. Exit codes:
// 0 saved, 1 failed (timer error, workload failure, files not written),
// 2 bad options, 130 cancelled with Ctrl-C. Call it on the main thread with
// no other thread running; it installs and then removes a SIGINT handler.
int run_benchmark_command(int argc, char** argv);

#endif  // CLI_BENCHMARK_COMMAND_H_
