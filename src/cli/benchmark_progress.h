#ifndef CLI_BENCHMARK_PROGRESS_H_
#define CLI_BENCHMARK_PROGRESS_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/timer.h"
#include "corvalane/benchmark_delegate.h"

// Where a run stands, as the progress display shows it.
struct ProgressSnapshot {
  uint32_t done = 0;     // progress steps completed
  uint32_t total = 0;    // progress steps of the run
  std::string section;   // the section being run, "" before the first
  std::string activity;  // the workload being run, or the system-information stage
};

// One line of the terminal's progress bar, at most `columns` - 1 characters
// so the terminal never wraps it:
//   "[##########          ]  27/55  00:01:23  Floating Point: Mandelbrot"
std::string progress_bar_line(const ProgressSnapshot& snapshot,
                              double elapsed_seconds,
                              int columns);

// One plain line per workload for output that is not a terminal:
//   "[ 27/55 00:01:23] Floating Point: Mandelbrot"
std::string progress_plain_line(const ProgressSnapshot& snapshot, double elapsed_seconds);

// The command's BenchmarkDelegate. The driver's callbacks (on the driver's
// thread) update the snapshot under a lock; another thread draws it. With a
// plain-line stream it also writes a line there as each workload starts.
// A timer error is kept for the command to print.
class BenchmarkProgress : public BenchmarkDelegate {
 public:
  // `run_timer` is borrowed, already started and left alone while the driver
  // runs. `plain_out` may be null (no plain lines).
  BenchmarkProgress(uint32_t total_steps, const Timer* run_timer, std::ostream* plain_out);

  // The run's steps in order, true for each step that shows: the steps of a
  // workload that is skipped (not built) are left out, so the display counts
  // from 0 to the steps that run instead of jumping over them. Replaces the
  // total: it becomes the number of steps that show.
  //   plan {true, false, false, true}: fractions 0, 1/4, 3/4, 1 show 0/2,
  //   1/2, 1/2, 2/2.
  void set_step_plan(const std::vector<bool>& shown);

  ProgressSnapshot snapshot() const;
  bool has_error() const;
  std::string error_title() const;
  std::string error_body() const;

  void progress(float fraction) override;
  void progress_steps(uint32_t done, uint32_t total) override;
  void error(const std::string& title, const std::string& body) override;
  void start_workload_section(const std::string& name) override;
  void start_workload(const std::string& name) override;

 protected:
  ~BenchmarkProgress() override = default;

 private:
  const Timer* run_timer_;
  std::ostream* plain_out_;
  mutable Mutex mutex_;
  ProgressSnapshot snapshot_;  // Guarded by mutex_.
  // shown_before_[i]: the steps that show among the first i; empty without
  // a plan. Guarded by mutex_.
  std::vector<uint32_t> shown_before_;
  bool has_error_ = false;   // Guarded by mutex_.
  std::string error_title_;  // Guarded by mutex_.
  std::string error_body_;   // Guarded by mutex_.
};

#endif  // CLI_BENCHMARK_PROGRESS_H_
