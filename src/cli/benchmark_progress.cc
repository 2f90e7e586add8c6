/*
 * Formats the benchmark's progress lines and implements the delegate that tracks where a run
 * stands. The driver calls progress, progress_steps and the start_* callbacks on its thread, and
 * each updates one ProgressSnapshot under mutex_. A drawing thread copies the snapshot through
 * snapshot() and renders it with progress_bar_line, while start_workload writes a plain line
 * itself when given a stream. An optional step plan from set_step_plan maps the driver's step
 * index to a count of shown steps, so skipped workloads do not advance the display.
 */
#include "cli/benchmark_progress.h"

#include <algorithm>
#include <cmath>

#include "base/string_util.h"

namespace {

constexpr int kBarWidth = 20;

std::string activity_text(const ProgressSnapshot& snapshot) {
  if (snapshot.section.empty())
    return snapshot.activity;
  if (snapshot.activity.empty())
    return snapshot.section;
  return snapshot.section + ": " + snapshot.activity;
}

std::string step_text(const ProgressSnapshot& snapshot) {
  // %3u pads the done count to three columns, so 27 of 55 gives " 27/55" and lines stay aligned up
  // to 999 steps.
  return string_format("%3u/%u", snapshot.done, snapshot.total);
}

}  // namespace

std::string progress_bar_line(const ProgressSnapshot& snapshot,
                              double elapsed_seconds,
                              int columns) {
  int filled = 0;
  if (snapshot.total > 0) {
    // The uint64_t product keeps done * 20 from overflowing, and min keeps filled within 0..20.
    // For example, 27 of 55 gives 540 / 55 = 9 hashes and 11 spaces, and a total of 0 leaves the
    // bar empty.
    filled = static_cast<int>(static_cast<uint64_t>(std::min(snapshot.done, snapshot.total)) *
                              kBarWidth / snapshot.total);
  }
  std::string line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + "] " +
                     step_text(snapshot) + "  " + Timer::elapsed_string(elapsed_seconds) + "  " +
                     activity_text(snapshot);
  // Cuts the line by bytes to columns - 1; a width of 0 or less yields an empty line.
  const size_t limit = static_cast<size_t>(std::max(columns - 1, 0));
  if (line.size() > limit)
    line.resize(limit);
  return line;
}

std::string progress_plain_line(const ProgressSnapshot& snapshot, double elapsed_seconds) {
  return "[" + step_text(snapshot) + " " + Timer::elapsed_string(elapsed_seconds) + "] " +
         activity_text(snapshot);
}

BenchmarkProgress::BenchmarkProgress(uint32_t total_steps,
                                     const Timer* run_timer,
                                     std::ostream* plain_out)
    : run_timer_(run_timer), plain_out_(plain_out) {
  snapshot_.total = total_steps;
}

void BenchmarkProgress::set_step_plan(const std::vector<bool>& shown) {
  MutexLock hold(mutex_);
  // Builds prefix counts of shown steps: plan {true, false, false, true} gives {0, 1, 1, 1, 2}, so
  // the total becomes 2. An empty plan gives {0} and a total of 0.
  shown_before_.assign(1, 0);
  for (const bool step_shows : shown)
    shown_before_.push_back(shown_before_.back() + step_shows);
  snapshot_.total = shown_before_.back();
}

ProgressSnapshot BenchmarkProgress::snapshot() const {
  MutexLock hold(mutex_);
  return snapshot_;
}

bool BenchmarkProgress::has_error() const {
  MutexLock hold(mutex_);
  return has_error_;
}

std::string BenchmarkProgress::error_title() const {
  MutexLock hold(mutex_);
  return error_title_;
}

std::string BenchmarkProgress::error_body() const {
  MutexLock hold(mutex_);
  return error_body_;
}

void BenchmarkProgress::progress(float fraction) {
  MutexLock hold(mutex_);
  // The driver reports done / total; the count is what the display shows.
  const uint32_t total =
      shown_before_.empty() ? snapshot_.total : static_cast<uint32_t>(shown_before_.size() - 1);
  // Scales by the plan's full step count rather than the shown total, then maps through the prefix
  // counts. With the plan {0, 1, 1, 1, 2}, fraction 0.5 rounds to step 2 and shows
  // shown_before_[2] = 1. A negative fraction shows 0, and one above 1 is held at the total.
  const double steps = std::round(static_cast<double>(fraction) * total);
  const uint32_t done = steps > 0.0 ? static_cast<uint32_t>(std::min<double>(steps, total)) : 0;
  snapshot_.done = shown_before_.empty() ? done : shown_before_[done];
}

void BenchmarkProgress::progress_steps(uint32_t done, uint32_t total) {
  MutexLock hold(mutex_);
  // If the driver's step count disagrees with the plan, the plan is dropped, and from then on the
  // driver's own counts are shown as they come.
  if (!shown_before_.empty() && shown_before_.size() - 1 != total)
    shown_before_.clear();
  if (shown_before_.empty()) {
    snapshot_.total = total;
    snapshot_.done = std::min(done, total);
  } else {
    snapshot_.done = shown_before_[std::min(done, total)];
  }
}

void BenchmarkProgress::error(const std::string& title, const std::string& body) {
  MutexLock hold(mutex_);
  has_error_ = true;
  error_title_ = title;
  error_body_ = body;
}

void BenchmarkProgress::start_workload_section(const std::string& name) {
  MutexLock hold(mutex_);
  snapshot_.section = name;
  // The last section's workload is not this section's.
  snapshot_.activity.clear();
}

void BenchmarkProgress::start_workload(const std::string& name) {
  std::string line;
  {
    // The line is built under the lock so it matches the snapshot just set, but it is written
    // after the lock is released, so a slow stream does not hold up snapshot() readers.
    MutexLock hold(mutex_);
    snapshot_.activity = name;
    if (plain_out_ != nullptr)
      line = progress_plain_line(snapshot_, run_timer_->elapsed());
  }
  if (plain_out_ != nullptr) {
    *plain_out_ << line << "\n";
    plain_out_->flush();
  }
}
