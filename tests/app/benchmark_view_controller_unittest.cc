/*
 * Tests VXBenchmarkViewController and VXBenchmarkOperation: the bottom-margin rule, elapsed-time
 * text, and whole runs presented through an Application. Results are saved under a temporary
 * XDG_DATA_HOME. Runs use short workloads with two threads, and their reports arrive by post, so
 * screen tests drive the loop with run_until until the completion handler has fired. Operation
 * tests instead add the operation to a serial OperationQueue, block until it finishes, and then
 * run the loop to deliver the completion. The cases cover a saved success, a save blocked by a
 * file, an operation that throws, a cancel mid-run and a reported timer error.
 */
#include "app/controllers/benchmark_view_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <new>
#include <regex>
#include <thread>

#include "base/timer.h"
#include "support/scoped_environment.h"
#include "support/scoped_temp_dir.h"
#include "app/application.h"
#include "app/file_pair/vx_document.h"
#include "app/operations/benchmark_operation.h"
#include "app_test_util.h"

namespace app {
namespace {

// The smallest run the operation can make: three workloads, one iteration.
std::shared_ptr<VXBenchmarkOperation> short_operation(int iterations = 1) {
  DriverOptions options;
  // Callers pass a large count to keep a run going long enough to cancel it.
  options.iterations = iterations;
  options.threads = 2;
  auto operation = std::make_shared<VXBenchmarkOperation>(options);
  operation->set_workloads(short_run_workloads());
  return operation;
}

// Runs the loop until `done` holds (the run's reports arrive by post).
template <typename Predicate>
void run_until(platform::EventLoop& loop, Predicate done) {
  // Unlike pump_until, this does not fail on timeout: callers assert the condition themselves
  // afterwards.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    loop.run_until_idle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One more turn delivers posts that arrived after the condition held or the deadline passed.
  loop.run_until_idle();
}

TEST(BenchmarkViewControllerTest, BottomMarginRule) {
  // Heights of 700 and above get 110, and anything lower gets 36. 699.5 shows the cutoff is not
  // rounded.
  EXPECT_EQ(VXBenchmarkViewController::bottom_margin_for_height(700.0), 110.0);
  EXPECT_EQ(VXBenchmarkViewController::bottom_margin_for_height(699.5), 36.0);
  EXPECT_EQ(VXBenchmarkViewController::bottom_margin_for_height(1024.0), 110.0);
}

TEST(BenchmarkOperationTest, ElapsedStrings) {
  // 3725.4 s is 3600 + 120 + 5.4, truncated to "01:02:05". 90000 s shows hours go past 24.
  EXPECT_EQ(Timer::elapsed_string(3725.4), "01:02:05");
  EXPECT_EQ(Timer::elapsed_string(90000.0), "25:00:00");
  auto clock = std::make_shared<platform::ManualClock>(100.0);
  VXBenchmarkOperation operation(DriverOptions(), clock);
  clock->advance(3725.4);
  // Advancing the clock does not move an operation that has not started.
  EXPECT_EQ(operation.elapsed_string(), "00:00:00");  // not started
}

// The run screen rounds to the nearest second where the base timer
// truncates: 59.6 s read "00:00:59".
TEST(BenchmarkOperationTest, ElapsedTimeRoundsToTheNearestSecond) {
  struct Row {
    double seconds;
    const char* text;
  } rows[] = {
      {0.0, "00:00:00"},  {0.49, "00:00:00"}, {0.5, "00:00:01"},
      {59.4, "00:00:59"}, {59.6, "00:01:00"}, {3725.5, "01:02:06"},
  };
  // Halves round up: 0.49 gives "00:00:00", 0.5 gives "00:00:01", and 3725.5 gives "01:02:06".
  for (const Row& row : rows)
    EXPECT_EQ(VXBenchmarkOperation::elapsed_text(row.seconds), row.text) << row.seconds;
  EXPECT_EQ(Timer::elapsed_string(59.6), "00:00:59");  // the timer itself keeps truncating

  // A run stopped 59.6 s of its clock after it started.
  auto clock = std::make_shared<platform::ManualClock>(100.0);
  DriverOptions options;
  options.iterations = 1;
  options.threads = 2;
  auto operation = std::make_shared<VXBenchmarkOperation>(options, clock);
  operation->set_workloads(short_run_workloads());
  // The raw pointer avoids the operation holding a shared_ptr to itself through its own handler.
  // The is_cancelled check stops any later workload from advancing the clock again.
  operation->workload_start_handler = [clock, raw = operation.get()](const std::string&) {
    if (raw->is_cancelled())
      return;
    clock->advance(59.6);
    raw->cancel();
  };
  platform::OperationQueue queue(platform::OperationQueue::kSerial);
  queue.add(operation);
  queue.wait_until_all_finished();
  // Only the handler moves the clock, so elapsed is exactly 59.6 s, and its text rounds up to a
  // minute.
  EXPECT_NEAR(operation->elapsed(), 59.6, 1e-9);
  EXPECT_EQ(operation->elapsed_string(), "00:01:00");
}

TEST(BenchmarkOperationTest, CancelledBeforeStartStillCompletesWithNothing) {
  auto operation = short_operation();
  int progress_reports = 0;
  operation->progress_handler = [&](float) { ++progress_reports; };
  platform::EventLoop loop;
  app_test::RunEnding ending;
  // The handler is attached before queueing so the end is delivered on this loop, once the loop
  // runs below.
  ending.watch(*operation, loop);
  operation->cancel();
  platform::OperationQueue queue(platform::OperationQueue::kSerial);
  queue.add(operation);
  queue.wait_until_all_finished();
  loop.run_until_idle();
  // A cancel before start still ends exactly once, with no document, a kCancelled outcome and no
  // progress reports.
  EXPECT_EQ(ending.completions, 1);
  EXPECT_EQ(ending.document, nullptr);
  EXPECT_EQ(ending.outcome->kind(), RunOutcome::Kind::kCancelled);
  EXPECT_EQ(progress_reports, 0);
  EXPECT_EQ(operation->elapsed_string(), "00:00:00");
}

class RunScreenTest : public ::testing::Test {
 protected:
  // Members initialize in declaration order: data_home_ reads root_, and application_ takes loop_.
  RunScreenTest() : application_(loop_) {
    std::filesystem::create_directories(root_.path() / "corvalane" / "Processor Benchmarks");
  }
  test::ScopedTempDir root_{"run-screen"};
  test::ScopedEnvironment data_home_{"XDG_DATA_HOME", root_.path().c_str()};
  platform::EventLoop loop_;
  Application application_;
};

TEST_F(RunScreenTest, CompletedRunHandsATitledDocument) {
  auto screen = std::make_unique<VXBenchmarkViewController>([] { return short_operation(); });
  VXBenchmarkViewController* run = screen.get();
  bool done = false;
  std::shared_ptr<VXDocument> result;
  std::vector<std::string> workloads;
  bool saved_before = false;
  std::string save_error = "not called";
  screen->set_completion_handler(
      [&](std::shared_ptr<VXDocument> document, const std::string& error) {
        done = true;
        // The run's completion has saved the pair before the result is handed on.
        saved_before = document != nullptr && std::filesystem::exists(document->file_path()) &&
                       std::filesystem::exists(document->data_file_path());
        save_error = error;
        result = std::move(document);
      });
  // Presenting starts the run: the labels are initial and the idle timer is disabled straight
  // away.
  application_.present(std::move(screen));
  EXPECT_EQ(run->elapsed_label(), "00:00:00");
  EXPECT_EQ(run->progress_label(), "Running benchmarks\xE2\x80\xA6");
  EXPECT_TRUE(application_.idle_timer_disabled());
  // Samples the workload label on each turn, keeping each new value once.
  run_until(loop_, [&] {
    if (!run->workload_label().empty() &&
        (workloads.empty() || workloads.back() != run->workload_label())) {
      workloads.push_back(run->workload_label());
    }
    return done;
  });
  ASSERT_TRUE(done);
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(saved_before);
  EXPECT_EQ(save_error, "");
  // rfind(prefix, 0) == 0 checks that the path starts with the results folder.
  EXPECT_EQ(result->file_path().rfind(
                (root_.path() / "corvalane" / "Processor Benchmarks").string() + "/", 0),
            0u);
  // The title takes the form "Benchmark on <day> <month> <year> <hh:mm>".
  EXPECT_TRUE(std::regex_match(*result->title(),
                               std::regex(R"(Benchmark on \d{1,2} [A-Z][a-z]{2} \d{4} \d\d:\d\d)")))
      << *result->title();
  EXPECT_NE(dynamic_cast<VXBenchmarkDocument*>(result.get()), nullptr);
  ASSERT_FALSE(workloads.empty());
  EXPECT_EQ(workloads.front().rfind("Running ", 0), 0u) << workloads.front();
  EXPECT_FALSE(run->running());
  EXPECT_EQ(run->workload_label(), "");
  // The idle timer is enabled again once the run ends.
  EXPECT_FALSE(application_.idle_timer_disabled());
}

// A finished run whose save fails is still handed over, kept in memory
// with the store's reason, and its would-be place, for "Save Again".
TEST_F(RunScreenTest, AResultThatCouldNotBeSavedIsHandedOverWithTheReason) {
  const std::filesystem::path folder = root_.path() / "corvalane" / "Processor Benchmarks";
  // The folder is replaced by a regular file, so creating it fails with "Not a directory".
  std::filesystem::remove_all(folder);
  std::ofstream(folder) << "in the way";
  auto screen = std::make_unique<VXBenchmarkViewController>([] { return short_operation(); });
  bool done = false;
  std::shared_ptr<VXDocument> result;
  std::string save_error;
  screen->set_completion_handler(
      [&](std::shared_ptr<VXDocument> document, const std::string& error) {
        done = true;
        result = std::move(document);
        save_error = error;
      });
  application_.present(std::move(screen));
  run_until(loop_, [&] { return done; });
  ASSERT_TRUE(done);
  ASSERT_NE(result, nullptr);
  ASSERT_NE(result->document(), nullptr);
  EXPECT_EQ(save_error, "cannot create " + folder.string() + ": Not a directory");
  EXPECT_EQ(result->file_path().rfind(folder.string() + "/", 0), 0u) << result->file_path();
  EXPECT_FALSE(std::filesystem::exists(result->file_path()));
  // The save failure reaches the handler as text rather than as an alert.
  EXPECT_EQ(application_.alert_count(), 0u);
}

// A run that fails says why in an alert, in the command's words, and hands
// over nothing; the screen still closes.
TEST_F(RunScreenTest, AFailedRunSaysWhyInAnAlert) {
  class OutOfMemoryOperation : public VXBenchmarkOperation {
   protected:
    // Throwing from main makes the run fail without any workload.
    void main() override { throw std::bad_alloc(); }
  };
  auto screen = std::make_unique<VXBenchmarkViewController>(
      [] { return std::make_shared<OutOfMemoryOperation>(); });
  bool done = false;
  bool got_document = true;
  screen->set_completion_handler([&](std::shared_ptr<VXDocument> document, const std::string&) {
    done = true;
    got_document = document != nullptr;
  });
  application_.present(std::move(screen));
  run_until(loop_, [&] { return done; });
  ASSERT_TRUE(done);
  EXPECT_FALSE(got_document);
  ASSERT_EQ(application_.alert_count(), 1u);
  // The alert is searched for in the dumped snapshot: its message and its title.
  const std::string shown = application_.snapshot().dump();
  EXPECT_NE(shown.find("\"out of memory\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("Processor Benchmark"), std::string::npos) << shown;
}

TEST_F(RunScreenTest, CancelSequence) {
  auto screen = std::make_unique<VXBenchmarkViewController>([] { return short_operation(100000); });
  VXBenchmarkViewController* run = screen.get();
  bool done = false;
  bool got_document = true;
  screen->set_completion_handler([&](std::shared_ptr<VXDocument> document, const std::string&) {
    done = true;
    got_document = document != nullptr;
  });
  application_.present(std::move(screen));
  // Waiting for the first workload label makes the cancel land mid-run.
  run_until(loop_, [&] { return !run->workload_label().empty(); });

  run->handle_cancel();
  // The cancel updates the labels and the cancel button synchronously, before the run stops.
  EXPECT_EQ(run->progress(), 1.0f);
  EXPECT_EQ(run->progress_label(), "Canceling benchmarks\xE2\x80\xA6");
  EXPECT_EQ(run->workload_label(), "");
  EXPECT_FALSE(run->cancel_enabled());
  // Reports that arrive after the cancel are dropped.
  run->operation()->progress_handler(0.25f);
  run->operation()->workload_start_handler("Late");
  loop_.run_until_idle();
  EXPECT_EQ(run->progress(), 1.0f);
  EXPECT_EQ(run->workload_label(), "");
  // The elapsed time stopped with the cancel.
  const std::string stopped = run->operation()->elapsed_string();
  run_until(loop_, [&] { return done; });
  EXPECT_TRUE(done);
  EXPECT_FALSE(got_document);
  // A cancel closes without a word.
  EXPECT_EQ(application_.alert_count(), 0u);
  EXPECT_EQ(run->operation()->elapsed_string(), stopped);
  // Without a handler that dismisses it, the screen stays with its labels restored.
  EXPECT_EQ(application_.presented(), run);
  EXPECT_FALSE(run->running());
  EXPECT_FALSE(application_.idle_timer_disabled());
}

TEST_F(RunScreenTest, TimerCheckErrorBecomesAnAlert) {
  auto screen = std::make_unique<VXBenchmarkViewController>([] { return short_operation(100000); });
  VXBenchmarkViewController* run = screen.get();
  application_.present(std::move(screen));
  // An error reported by the run reaches the loop by post and becomes the front alert.
  run->operation()->error_handler("Timer Error", "The clocks disagree.");
  loop_.run_until_idle();
  const SnapshotJson alert = application_.snapshot()["alert"];
  EXPECT_EQ(alert["title"].as_string(), "Timer Error");
  EXPECT_EQ(alert["message"].as_string(), "The clocks disagree.");
  // Cancelling and waiting keeps the long run from outliving the fixture.
  run->handle_cancel();
  run_until(loop_, [&] { return !run->running(); });
}

}  // namespace
}  // namespace app
