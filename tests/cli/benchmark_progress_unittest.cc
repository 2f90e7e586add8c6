/*
 * Tests the progress output of a benchmark run. progress_bar_line and progress_plain_line format a
 * ProgressSnapshot. BenchmarkProgress turns the run's fractions of work into whole steps, tracks
 * the current section and workload, keeps an error and writes plain lines to its stream. An
 * optional step plan marks which steps run, so the count shown leaves skipped ones out.
 */
#include "cli/benchmark_progress.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// 27 of 55 steps fill 9 of the 20 cells, rounded down from 9.8, and 83.9 s shows as 00:01:23. A
// width of 30 cuts the line to 29 characters, ending after the count.
TEST(ProgressLineTest, BarShowsStepsElapsedTimeAndActivity) {
  ProgressSnapshot snapshot;
  snapshot.done = 27;
  snapshot.total = 55;
  snapshot.section = "Floating Point";
  snapshot.activity = "Mandelbrot";
  EXPECT_EQ(progress_bar_line(snapshot, 83.9, 200),
            "[#########           ]  27/55  00:01:23  Floating Point: Mandelbrot");
  EXPECT_EQ(progress_plain_line(snapshot, 83.9), "[ 27/55 00:01:23] Floating Point: Mandelbrot");

  // Never as wide as the terminal, so it never wraps.
  EXPECT_EQ(progress_bar_line(snapshot, 83.9, 30), "[#########           ]  27/55");

  ProgressSnapshot start;
  start.total = 55;
  start.activity = "Gathering system information";
  EXPECT_EQ(progress_bar_line(start, 0.0, 80),
            "[                    ]   0/55  00:00:00  Gathering system information");
  ProgressSnapshot end = snapshot;
  end.done = 55;
  EXPECT_EQ(progress_bar_line(end, 0.0, 80).substr(0, 22), "[####################]");
}

// A line is printed when a workload starts, carrying the step count reached by then and the
// section as a prefix. The progress calls and the error print nothing themselves.
TEST(BenchmarkProgressTest, TurnsFractionsIntoStepsAndPrintsPlainLines) {
  std::ostringstream out;
  Timer timer;  // never started: 00:00:00
  // The object ends with release() rather than delete.
  BenchmarkProgress* progress = new BenchmarkProgress(55, &timer, &out);

  progress->progress(0.0f);
  progress->start_workload("Gathering system information");
  progress->progress(1.0f / 55.0f);
  progress->start_workload_section("Integer");
  progress->start_workload("AES");
  progress->progress(2.0f / 55.0f);
  EXPECT_EQ(progress->snapshot().done, 2u);
  progress->progress(1.0f);
  EXPECT_EQ(progress->snapshot().done, 55u);
  EXPECT_FALSE(progress->has_error());
  progress->error("Timer error", "off by 2.35 s");
  EXPECT_TRUE(progress->has_error());
  EXPECT_EQ(progress->error_title(), "Timer error");
  EXPECT_EQ(progress->error_body(), "off by 2.35 s");
  progress->release();

  EXPECT_EQ(out.str(),
            "[  0/55 00:00:00] Gathering system information\n"
            "[  1/55 00:00:00] Integer: AES\n");
}

// Skipped workloads' steps are left out: the count starts at 0 and ends at
// the steps that ran, never jumping over the skipped ones.
TEST(BenchmarkProgressTest, AStepPlanLeavesSkippedStepsOut) {
  // No stream is given, since this test reads only the snapshot.
  Timer timer;
  BenchmarkProgress* progress = new BenchmarkProgress(0, &timer, nullptr);
  // System information, a skipped workload's two passes, a built one's two.
  progress->set_step_plan({true, false, false, true, true});
  // With a plan, total counts only the true entries. A fraction maps to plan steps done: 0.8 of 5
  // is 4 steps, of which 2 run, so done is 2. Fractions inside the skipped steps keep the count at
  // 1.
  EXPECT_EQ(progress->snapshot().total, 3u);
  const struct {
    float fraction;
    uint32_t done;
  } cases[] = {{0.0f, 0}, {0.2f, 1}, {0.4f, 1}, {0.6f, 1}, {0.8f, 2}, {1.0f, 3}};
  for (const auto& c : cases) {
    progress->progress(c.fraction);
    EXPECT_EQ(progress->snapshot().done, c.done) << c.fraction;
  }
  progress->release();
}

}  // namespace
