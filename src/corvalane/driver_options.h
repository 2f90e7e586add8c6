#ifndef CORVALANE_DRIVER_OPTIONS_H_
#define CORVALANE_DRIVER_OPTIONS_H_

#include <cstdint>

// What the starter of a processor benchmark asks of BenchmarkDriver. A plain
// value; the defaults are the application's run: every workload once on one
// thread and once on many, with the workloads' own iteration and thread
// counts, small inputs.
struct DriverOptions {
  DriverOptions() = default;

  // Iterations of each pass; below 1 keeps the workload default (4).
  int32_t iterations = 0;
  // Workload size class (0 small, 1 large), passed on unchanged.
  int32_t size_class = 0;
  bool single_threaded = true;
  bool multi_threaded = true;
  // Threads of the multi-threaded pass; below 1 keeps the workload default
  // (the processors this process may run on).
  int32_t threads = 0;
};

#endif  // CORVALANE_DRIVER_OPTIONS_H_
