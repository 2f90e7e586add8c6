/*
 * Runs the benchmark driver through whole runs with every dependency replaced. A factory lookup
 * hands out fake workloads that do a fixed amount of work, an iteration clock makes every
 * iteration last one second, scripted run clocks fix the timer and wall times, and a delegate
 * records each callback. The fixture wires these together before each test, and restart() rebuilds
 * them so no state carries between runs unless a test reuses the driver on purpose. The tests
 * check step counts and plans, the order of delegate calls and progress fractions, and scores
 * derived from baseline rates. They also check how cancellation, unbuilt workloads, disagreeing
 * clocks and thrown errors end a run.
 */
#include "corvalane/benchmark_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/ref_ptr.h"
#include "base/string_table.h"
#include "corvalane/benchmark_delegate.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/section_node.h"
#include "corvalane/document/workload_node.h"
#include "corvalane/document/workload_result_node.h"
#include "corvalane/workload/scoring.h"

namespace {

// What the fake factories were asked to make, and how the fakes behave.
// Owned by the test fixture; the factories and workloads it hands out borrow
// it.
struct FakeState {
  // Passes whose fake workload does no work, so rate and score are 0.
  enum NoWork { kNone, kSinglePass, kBothPasses } no_work = kNone;
  // A cancel arriving while this workload's single-threaded pass is made.
  WorkloadType cancel_at = static_cast<WorkloadType>(0);
  // This workload's multi-threaded factory runs out of memory.
  WorkloadType out_of_memory_at = static_cast<WorkloadType>(0);
  // Set by restart() once the driver exists, so a fake maker can cancel the run from inside a
  // factory call.
  BenchmarkDriver* driver = nullptr;
  std::vector<std::string> made;  // "<id> single" / "<id> multi", in order
};

// Runs no kernel; its work is the baseline rate rounded up, so with the
// one-second iterations of ScriptedIterationClock its rate is the baseline's
// (to within 1 in 10^6, which no score shows).
class FakeWorkload : public Workload {
 public:
  FakeWorkload(const WorkloadParameters* params,
               const WorkloadOptions* options,
               const FakeState* state)
      : Workload(params, options, &Workload::processor_governor), state_(state) {}

  WorkloadUnit units() const override { return kWorkloadUnitFlops; }
  void reset() override {}
  void worker(int) override {}
  // Zero work for the passes no_work selects. kSinglePass matches only the single-threaded pass
  // through the first comparison. kBothPasses matches every pass through the second. Otherwise the
  // work is the workload's baseline rounded up, or 1000 when it has no positive baseline.
  uint64_t compute_work() const override {
    if (state_->no_work ==
            (params()->multithreaded ? FakeState::kBothPasses : FakeState::kSinglePass) ||
        state_->no_work == FakeState::kBothPasses) {
      return 0;
    }
    const double baseline = get_baseline(params()->type);
    return baseline > 0.0 ? static_cast<uint64_t>(std::ceil(baseline)) : 1000;
  }

 private:
  // Borrowed from the fixture, whose state_ is declared before driver_ and so outlives every
  // workload the driver holds.
  const FakeState* state_;
};

BenchmarkDriver::WorkloadMaker fake_maker(FakeState* state) {
  // Each call first records what was asked and then may act on the state. The single-threaded pass
  // of cancel_at cancels the driver before that workload exists. The multi-threaded pass of
  // out_of_memory_at throws bad_alloc instead of returning a workload.
  return [state](const WorkloadParameters* params, const WorkloadOptions* options) {
    state->made.push_back(std::to_string(params->type) +
                          (params->multithreaded ? " multi" : " single"));
    if (params->type == state->cancel_at && !params->multithreaded)
      state->driver->cancel();
    if (params->type == state->out_of_memory_at && params->multithreaded) {
      throw std::bad_alloc();
    }
    return std::make_unique<FakeWorkload>(params, options, state);
  };
}

// Every iteration lasts exactly one second, so each recorded runtime is 1.0 and a pass's rate
// follows from its work alone.
class OneSecondIterations : public IterationClock {
 public:
  void start() override {}
  double stop() override { return 1.0; }
};

// Fixed times for the whole run. The timer value becomes the document's runtime, and its gap from
// the wall value decides whether the run is kept; calls logs start and stop so a test can see each
// ran once.
class ScriptedRunClocks : public BenchmarkDriver::RunClocks {
 public:
  ScriptedRunClocks(double timer, double wall) : timer_(timer), wall_(wall) {}
  void start() override { calls += "start "; }
  void stop() override { calls += "stop "; }
  double timer_elapsed() const override { return timer_; }
  double wall_elapsed() const override { return wall_; }
  std::string calls;

 private:
  double timer_;
  double wall_;
};

// Writes down every call, with the names and sizes the driver passes.
class RecordingDelegate : public BenchmarkDelegate {
 public:
  void progress(float fraction) override {
    progress_values.push_back(fraction);
    calls.push_back("progress");
  }
  // Kept apart from calls, so the call-order expectations do not include step reports.
  void progress_steps(uint32_t done, uint32_t total) override {
    steps.push_back(std::to_string(done) + "/" + std::to_string(total));
  }
  void error(const std::string& title, const std::string& body) override {
    calls.push_back("error");
    error_title = title;
    error_body = body;
  }
  void start_benchmark(Document* document) override {
    calls.push_back(document ? "start_benchmark" : "start_benchmark null");
  }
  void finish_benchmark(Document* document) override {
    calls.push_back(document ? "finish_benchmark" : "finish_benchmark null");
  }
  void start_workload_section(const std::string& name) override {
    calls.push_back("start_workload_section " + name);
  }
  void finish_workload_section(SectionNode* section) override {
    calls.push_back("finish_workload_section " + section->name + " " +
                    std::to_string(section->workloads.size()));
  }
  void start_workload(const std::string& name) override {
    calls.push_back("start_workload " + name);
  }
  // Writes threads:number of runtimes for each result, so "1:2 2:2" means a one-thread and a
  // two-thread pass of two iterations each.
  void finish_workload(WorkloadNode* workload) override {
    std::string call = "finish_workload " + workload->name;
    for (const WorkloadResultNode* result : workload->results) {
      call += " " + std::to_string(result->threads) + ":" + std::to_string(result->runtimes.size());
    }
    calls.push_back(call);
  }

  std::vector<std::string> calls;
  std::vector<float> progress_values;
  std::vector<std::string> steps;  // "done/total"
  std::string error_title;
  std::string error_body;

 protected:
  // With a protected destructor the delegate cannot live on the stack or be deleted directly; the
  // fixture holds it only through RefPtr.
  ~RecordingDelegate() override = default;
};

class BenchmarkDriverTest : public testing::Test {
 protected:
  void SetUp() override { restart(); }

  // A fresh delegate, driver and fake state, as at the start of a test; the
  // previous ones (and any document) are released.
  void restart() {
    // The old document is released before the driver that made it is replaced, and the fake state
    // is reset before the new driver borrows it.
    document_ = nullptr;
    state_ = FakeState();
    delegate_ = adopt_ref(new RecordingDelegate());
    driver_ = adopt_ref(new BenchmarkDriver(delegate_.get()));
    // Can only be set after the new driver exists; the fake maker reads it when it cancels.
    state_.driver = driver_.get();
    driver_->set_factory_lookup(every_workload());
    // The driver keeps these addresses. iterations_ and run_clocks_ are declared before driver_,
    // so they are destroyed after it.
    driver_->set_iteration_clock(&iterations_);
    driver_->set_run_clocks(&run_clocks_);
  }

  BenchmarkDriver::FactoryLookup every_workload() {
    // Captures this rather than a copy of the state, so every maker sees the fixture's current
    // state_, including a test's edits made after restart().
    return [this](WorkloadType) { return fake_maker(&state_); };
  }
  // As if only the Memory section and Mandelbrot were built.
  BenchmarkDriver::FactoryLookup some_workloads() {
    return [this](WorkloadType type) -> BenchmarkDriver::WorkloadMaker {
      // Types from 3001 up stand for the Memory section here. Every other type except Mandelbrot
      // gets an empty maker, which the driver treats as not built.
      if (type >= 3001 || type == kWorkloadMandelbrot)
        return fake_maker(&state_);
      return {};
    };
  }

  BenchmarkDocument* run(const DriverOptions& options) {
    // Stored in document_ so the returned pointer stays valid after the call; a null result also
    // overwrites any earlier document.
    document_ = driver_->run_benchmarks(&options);
    return document_.get();
  }
  // Two iterations and two threads give each workload a one-thread and a two-thread pass of two
  // runtimes each.
  static DriverOptions quick() {
    DriverOptions options;
    options.iterations = 2;
    options.threads = 2;
    return options;
  }

  OneSecondIterations iterations_;
  ScriptedRunClocks run_clocks_{100.0, 100.0};
  FakeState state_;
  RefPtr<RecordingDelegate> delegate_;
  RefPtr<BenchmarkDriver> driver_;
  RefPtr<BenchmarkDocument> document_;
};

TEST_F(BenchmarkDriverTest, StepCounts) {
  struct Case {
    bool single, multi, restricted;
    uint32_t steps;
  } const cases[] = {
      {true, true, false, 55},  {true, false, false, 28}, {false, true, false, 28},
      {false, false, false, 1}, {true, true, true, 47},   {false, true, true, 24},
  };
  // One step gathers system information, and each workload adds one step per pass. That gives 1 +
  // 27 × 2 = 55 steps, 28 for one pass and 1 for none. Restricting to integer and floating point
  // drops Memory's 4 workloads, giving 1 + 23 × 2 = 47 and 1 + 23 = 24.
  for (const Case& c : cases) {
    DriverOptions driver_options;
    driver_options.single_threaded = c.single;
    driver_options.multi_threaded = c.multi;
    WorkloadOptions options = BenchmarkDriver::workload_options(driver_options);
    options.integer_and_floating_point_only = c.restricted;
    EXPECT_EQ(driver_->count_workloads(&options), c.steps) << c.single << c.multi << c.restricted;
  }
}

TEST_F(BenchmarkDriverTest, DriverOptionsBecomeWorkloadOptions) {
  const WorkloadOptions defaults;
  DriverOptions driver_options;
  WorkloadOptions options = BenchmarkDriver::workload_options(driver_options);
  EXPECT_EQ(options.iterations, defaults.iterations);
  EXPECT_EQ(options.threads, defaults.threads);
  EXPECT_EQ(options.size_class, 0u);
  EXPECT_FALSE(options.integer_and_floating_point_only);
  EXPECT_TRUE(options.gather_system_information);

  driver_options.iterations = 7;
  driver_options.threads = 3;
  driver_options.size_class = 1;
  driver_options.single_threaded = false;
  // Turning off single_threaded passes through, while multi_threaded keeps its default of true.
  options = BenchmarkDriver::workload_options(driver_options);
  EXPECT_EQ(options.iterations, 7u);
  EXPECT_EQ(options.threads, 3u);
  EXPECT_EQ(options.size_class, 1u);
  EXPECT_FALSE(options.single_threaded);
  EXPECT_TRUE(options.multi_threaded);
}

TEST_F(BenchmarkDriverTest, DefaultRunCallsTheDelegateInOrderAndScoresTheBaseline) {
  ASSERT_NE(run(quick()), nullptr);

  // The delegate's view, in the order the driver promises.
  std::vector<std::string> expected = {"progress", "start_workload Gathering system information",
                                       "progress", "start_benchmark"};
  // Each workload sends one progress call per pass between start_workload and finish_workload.
  for (const SectionType section : BenchmarkDriver::section_order()) {
    const std::string name = Metadata::section_name(section);
    expected.push_back("start_workload_section " + name);
    for (const WorkloadType id : BenchmarkDriver::section_workloads(section)) {
      expected.push_back("start_workload " + Metadata::workload_name(id));
      expected.push_back("progress");
      expected.push_back("progress");
      expected.push_back("finish_workload " + Metadata::workload_name(id) + " 1:2 2:2");
    }
    expected.push_back("finish_workload_section " + name + " " +
                       std::to_string(BenchmarkDriver::section_workloads(section).size()));
  }
  expected.push_back("finish_benchmark");
  EXPECT_EQ(delegate_->calls, expected);
  EXPECT_EQ(run_clocks_.calls, "start stop ");

  // 55 steps plus the opening progress at 0 give 56 values. Each must equal the float quotient i /
  // 55 exactly, and the last must be 1.
  ASSERT_EQ(delegate_->progress_values.size(), 56u);
  for (size_t i = 0; i < delegate_->progress_values.size(); ++i) {
    EXPECT_EQ(delegate_->progress_values[i], static_cast<float>(i) / 55.0f) << i;
  }
  EXPECT_EQ(delegate_->progress_values.back(), 1.0f);

  // One workload at a time, single-threaded first.
  ASSERT_EQ(state_.made.size(), 54u);
  EXPECT_EQ(state_.made[0], "1001 single");
  EXPECT_EQ(state_.made[1], "1001 multi");

  ASSERT_EQ(document_->sections.size(), 3u);
  const size_t sizes[] = {13, 10, 4};
  for (size_t s = 0; s < 3; ++s) {
    const SectionNode* section = document_->sections[s];
    EXPECT_EQ(section->id, BenchmarkDriver::section_order()[s]);
    ASSERT_EQ(section->workloads.size(), sizes[s]);
    for (const WorkloadNode* workload : section->workloads) {
      SCOPED_TRACE(workload->name);
      EXPECT_EQ(workload->units, 0);
      // A rate equal to the baseline scores 2500 in both passes, so the multi-to-single ratio is
      // 2500 / 2500 = 1.0.
      EXPECT_EQ(workload->score, 2500);
      EXPECT_EQ(workload->multicore_score, 2500);
      EXPECT_EQ(workload->multicore_rate, 1.0);
      ASSERT_EQ(workload->results.size(), 2u);
      const WorkloadResultNode* single = workload->results[0];
      EXPECT_EQ(single->threads, 1);
      EXPECT_EQ(single->score, 2500);
      EXPECT_EQ(single->runtime, 1.0);
      EXPECT_EQ(single->runtimes, (std::vector<double>{1.0, 1.0}));
      EXPECT_EQ(
          single->work,
          static_cast<uint64_t>(std::ceil(get_baseline(static_cast<WorkloadType>(workload->id)))));
      EXPECT_FALSE(single->rate_string.empty());
      EXPECT_EQ(workload->results[1]->threads, 2);
    }
    EXPECT_EQ(section->score, 2500);
    EXPECT_EQ(section->multicore_score, 2500);
  }
  EXPECT_EQ(document_->score(), 2500);
  EXPECT_EQ(document_->multicore_score(), 2500);
  // The runtime comes from the timer clock, which the fixture sets to 100.
  EXPECT_EQ(document_->runtime, 100.0);
  ASSERT_NE(document_->options, nullptr);
  EXPECT_EQ(document_->options->workers, 2);
  EXPECT_EQ(document_->options->iterations, 2);
  ASSERT_NE(document_->platform, nullptr);
  EXPECT_EQ(document_->platform->os, "Linux");
  EXPECT_FALSE(document_->metrics.empty());
  // All passes score alike, so each is the best: a full bar.
  EXPECT_EQ(document_->sections[0]->workloads[0]->results[0]->graph_width, 100);
}

TEST_F(BenchmarkDriverTest, OnePassOnly) {
  DriverOptions options = quick();
  options.multi_threaded = false;
  ASSERT_NE(run(options), nullptr);
  // 28 steps for one pass plus the opening progress.
  EXPECT_EQ(delegate_->progress_values.size(), 29u);
  for (const SectionNode* section : document_->sections) {
    for (const WorkloadNode* workload : section->workloads) {
      ASSERT_EQ(workload->results.size(), 1u);
      EXPECT_EQ(workload->results[0]->threads, 1);
      EXPECT_EQ(workload->score, 2500);
      // Without a multi-threaded pass, the multi-threaded score and ratio stay 0.
      EXPECT_EQ(workload->multicore_score, 0);
      EXPECT_EQ(workload->multicore_rate, 0.0);
    }
  }
  // A fresh driver and delegate, so the counts below belong to the second run only.
  restart();
  options.multi_threaded = true;
  options.single_threaded = false;
  ASSERT_NE(run(options), nullptr);
  EXPECT_EQ(delegate_->progress_values.size(), 29u);
  const WorkloadNode* workload = document_->sections[1]->workloads[0];
  ASSERT_EQ(workload->results.size(), 1u);
  EXPECT_EQ(workload->results[0]->threads, 2);
  EXPECT_EQ(workload->score, 0);
  EXPECT_EQ(workload->multicore_score, 2500);
  // With no single-threaded result the ratio is 0. The next test shows a different outcome when a
  // single-threaded pass ran and scored 0.
  EXPECT_EQ(workload->multicore_rate, 0.0);
}

TEST_F(BenchmarkDriverTest, MulticoreRateOfZeroScoresStaysFinite) {
  // 0 / 0 would be NaN and 2500 / 0 infinite.
  state_.no_work = FakeState::kBothPasses;
  ASSERT_NE(run(quick()), nullptr);
  const WorkloadNode* workload = document_->sections[0]->workloads[0];
  EXPECT_EQ(workload->score, 0);
  EXPECT_EQ(workload->multicore_score, 0);
  EXPECT_EQ(workload->multicore_rate, 0.0);
  // Releases the first document before the second run on the same driver.
  document_ = nullptr;

  // Now only the single-threaded pass does no work. 2500 over 0 is clamped to 2147483647, the
  // largest 32-bit signed int, so the document's ratio stays finite.
  state_.no_work = FakeState::kSinglePass;
  ASSERT_NE(run(quick()), nullptr);
  workload = document_->sections[0]->workloads[0];
  EXPECT_EQ(workload->score, 0);
  EXPECT_EQ(workload->multicore_score, 2500);
  EXPECT_EQ(workload->multicore_rate, 2147483647.0);
  EXPECT_TRUE(std::isfinite(document_->multicore_rate()));
}

TEST_F(BenchmarkDriverTest, BothPassesOffIsOneStep) {
  DriverOptions options;
  options.single_threaded = false;
  options.multi_threaded = false;
  ASSERT_NE(run(options), nullptr);
  // Only the system information step remains, so no factory is called and progress goes straight
  // from 0 to 1. The sections still list every workload, each without results.
  EXPECT_TRUE(state_.made.empty());
  EXPECT_EQ(delegate_->progress_values, (std::vector<float>{0.0f, 1.0f}));
  ASSERT_EQ(document_->sections.size(), 3u);
  EXPECT_EQ(document_->sections[0]->workloads.size(), 13u);
  for (const SectionNode* section : document_->sections) {
    for (const WorkloadNode* workload : section->workloads) {
      EXPECT_TRUE(workload->results.empty());
      EXPECT_EQ(workload->score, 0);
      EXPECT_EQ(workload->multicore_score, 0);
    }
  }
  EXPECT_EQ(document_->score(), 0);
}

TEST_F(BenchmarkDriverTest, SectionRestrictionLeavesMemoryEmpty) {
  WorkloadOptions options;
  options.iterations = 1;
  options.threads = 2;
  options.integer_and_floating_point_only = true;
  // run_benchmarks_internal takes workload options directly, which lets the section restriction be
  // set.
  document_ = driver_->run_benchmarks_internal(&options);
  ASSERT_NE(document_, nullptr);
  ASSERT_EQ(document_->sections.size(), 3u);
  EXPECT_EQ(document_->sections[0]->workloads.size(), 13u);
  EXPECT_EQ(document_->sections[1]->workloads.size(), 10u);
  EXPECT_EQ(document_->sections[2]->workloads.size(), 0u);
  // 23 workloads × 2 passes are made, and 47 steps plus the opening progress give 48 values.
  EXPECT_EQ(state_.made.size(), 46u);
  EXPECT_EQ(delegate_->progress_values.size(), 48u);
  EXPECT_EQ(delegate_->progress_values.back(), 1.0f);
  // The Memory section is still opened and closed with no workloads, right before the run
  // finishes.
  const std::vector<std::string> tail(delegate_->calls.end() - 3, delegate_->calls.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"start_workload_section Memory",
                                      "finish_workload_section Memory 0", "finish_benchmark"}));
}

TEST_F(BenchmarkDriverTest, WithoutSystemInformationTheStepIsStillReported) {
  WorkloadOptions options;
  options.gather_system_information = false;
  options.single_threaded = false;
  options.multi_threaded = false;
  document_ = driver_->run_benchmarks_internal(&options);
  ASSERT_NE(document_, nullptr);
  EXPECT_TRUE(document_->metrics.empty());
  // The step still counts without gathering. The second progress follows the first with no
  // start_workload between them, and metrics stay empty.
  EXPECT_EQ(delegate_->calls[0], "progress");
  EXPECT_EQ(delegate_->calls[1], "progress");
  EXPECT_EQ(delegate_->calls[2], "start_benchmark");
  EXPECT_EQ(delegate_->progress_values, (std::vector<float>{0.0f, 1.0f}));
}

TEST_F(BenchmarkDriverTest, UnbuiltWorkloadsAreLeftOutButCounted) {
  driver_->set_factory_lookup(some_workloads());
  // Removing Memory's 4 workloads and Mandelbrot from the 27 leaves 22 unbuilt. Only 5 are made,
  // twice each, yet progress still takes all 55 steps. Skipped workloads advance it without any
  // start_workload call.
  EXPECT_EQ(driver_->workloads_not_built().size(), 22u);
  ASSERT_NE(run(quick()), nullptr);
  EXPECT_EQ(state_.made.size(), 10u);
  ASSERT_EQ(document_->sections.size(), 3u);
  EXPECT_TRUE(document_->sections[0]->workloads.empty());
  ASSERT_EQ(document_->sections[1]->workloads.size(), 1u);
  EXPECT_EQ(document_->sections[1]->workloads[0]->name, "Mandelbrot");
  EXPECT_EQ(document_->sections[2]->workloads.size(), 4u);
  EXPECT_EQ(delegate_->progress_values.size(), 56u);
  EXPECT_EQ(delegate_->progress_values.back(), 1.0f);
  for (const std::string& call : delegate_->calls)
    EXPECT_NE(call, "start_workload AES");
}

TEST_F(BenchmarkDriverTest, CancelDuringAWorkloadFinishesItsPassesAndStops) {
  state_.cancel_at = kWorkloadSHA1;
  // A cancel makes run_benchmarks return null. SHA1 is the third Integer workload, so the first
  // three workloads are each made single- and multi-threaded. The multi-threaded SHA1 pass is
  // still made after the cancel, but neither SHA1 pass records a runtime, and no error call is
  // sent.
  EXPECT_EQ(run(quick()), nullptr);
  EXPECT_TRUE(driver_->is_canceled());
  // Both passes of SHA1 were made; neither ran an iteration.
  ASSERT_EQ(state_.made.size(), 6u);
  EXPECT_EQ(state_.made[5], "1003 multi");
  const std::vector<std::string> tail(delegate_->calls.end() - 4, delegate_->calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"progress", "finish_workload SHA1 1:0 2:0",
                                            "finish_workload_section Integer 3",
                                            "finish_benchmark null"}));
  for (const std::string& call : delegate_->calls)
    EXPECT_NE(call, "error");

  // The driver stays cancelled: a second run starts nothing.
  state_.made.clear();
  // is_canceled stays true, so the second run returns null before making any workload.
  EXPECT_EQ(run(quick()), nullptr);
  EXPECT_TRUE(state_.made.empty());
}

TEST_F(BenchmarkDriverTest, TimerDisagreementDiscardsTheRun) {
  struct Case {
    double timer, wall;
    bool passes;
    const char* numbers;  // difference, wall, timer as the error shows them
  } const cases[] = {
      {101.0, 100.0, true, ""},  // a difference equal to the tolerance passes
      {505.0, 500.0, true, ""},
      {495.0, 500.0, true, ""},
      {101.5, 100.0, false, "1.5 100 102"},
      {2.345, 0.0, false, "2.35 0 2.35"},
      {1234.0, 1200.0, false, "34 1.2e+03 1.23e+03"},
  };
  // With both passes off, only the system information step runs, so the clock check is the only
  // thing that can fail. The passing rows differ by 1 on a wall time of 100 and by 5 on 500, each
  // 1% of the wall time. Differences of 1.5 on 100, 2.345 on 0 and 34 on 1200 all fail.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "timer " << c.timer << " wall " << c.wall);
    restart();
    // A local clock pair replaces the fixture's for this row only.
    ScriptedRunClocks clocks(c.timer, c.wall);
    driver_->set_run_clocks(&clocks);
    DriverOptions options;
    options.single_threaded = false;
    options.multi_threaded = false;
    EXPECT_EQ(run(options) != nullptr, c.passes);
    EXPECT_EQ(delegate_->calls.back(), c.passes ? "finish_benchmark" : "finish_benchmark null");
    if (c.passes) {
      EXPECT_EQ(document_->runtime, c.timer);
      EXPECT_EQ(std::count(delegate_->calls.begin(), delegate_->calls.end(), "error"), 0);
      continue;
    }
    // The error call comes just before finish_benchmark null. Its body shows the difference, wall
    // and timer to three significant digits, so 101.5 shows as 102 and 1200 as 1.2e+03.
    EXPECT_EQ(delegate_->calls.end()[-2], "error");
    EXPECT_EQ(delegate_->error_title, StringTable::instance()->get_string("error.timer.title"));
    EXPECT_FALSE(delegate_->error_title.empty());
    std::istringstream numbers(c.numbers);
    std::string difference, wall, timer;
    numbers >> difference >> wall >> timer;
    EXPECT_EQ(delegate_->error_body,
              StringTable::instance()->get_string("error.timer.body", difference, wall, timer, ""));
  }
}

// The plan has the run's steps in the run's order: the system information,
// then both passes of every workload, Integer (none built here), Floating
// Point (BlackScholes, then Mandelbrot, the one built) and Memory (all built).
TEST_F(BenchmarkDriverTest, StepPlanMarksThePassesOfSkippedWorkloads) {
  driver_->set_factory_lookup(some_workloads());
  const WorkloadOptions options = BenchmarkDriver::workload_options(quick());
  // One flag per step, true where the step runs. The plan is the system information step, then 26
  // false for Integer's 13 unbuilt workloads, two false for BlackScholes and two true for
  // Mandelbrot. Then come 16 false for the other 8 Floating Point workloads and 8 true for
  // Memory's 4, 55 flags in all.
  std::vector<bool> expected = {true};
  expected.insert(expected.end(), 26, false);
  expected.insert(expected.end(), {false, false, true, true});
  expected.insert(expected.end(), 16, false);
  expected.insert(expected.end(), 8, true);
  EXPECT_EQ(driver_->step_plan(options), expected);
  // Unbuilt workloads keep their steps, so the plan's length matches count_workloads.
  EXPECT_EQ(driver_->step_plan(options).size(), driver_->count_workloads(&options));

  // One pass, without the Memory section.
  WorkloadOptions restricted = options;
  restricted.multi_threaded = false;
  restricted.integer_and_floating_point_only = true;
  // With one pass and no Memory there are 1 + 13 + 2 + 8 = 24 flags, and Mandelbrot's single pass
  // is the only workload flag that is true.
  expected = {true};
  expected.insert(expected.end(), 13, false);
  expected.insert(expected.end(), {false, true});
  expected.insert(expected.end(), 8, false);
  EXPECT_EQ(driver_->step_plan(restricted), expected);
  EXPECT_EQ(driver_->step_plan(restricted).size(), driver_->count_workloads(&restricted));
}

TEST_F(BenchmarkDriverTest, StepsCarryTheOneTotal) {
  driver_->set_factory_lookup(some_workloads());
  ASSERT_NE(run(quick()), nullptr);
  // The total stays 55 even with most workloads unbuilt, and every progress call is paired with a
  // steps call counting up from 0/55.
  EXPECT_EQ(driver_->total_steps(), 55u);
  ASSERT_EQ(delegate_->steps.size(), delegate_->progress_values.size());
  for (size_t i = 0; i < delegate_->steps.size(); ++i) {
    EXPECT_EQ(delegate_->steps[i], std::to_string(i) + "/55") << i;
  }
}

TEST_F(BenchmarkDriverTest, AFailingWorkloadEndsTheRunWithItsErrorAndKeepsNothing) {
  state_.out_of_memory_at = kWorkloadSHA1;
  // bad_alloc from the factory leaves run_benchmarks as an exception, so document_ is never
  // assigned and keeps the null restart() gave it.
  EXPECT_THROW(run(quick()), std::bad_alloc);
  EXPECT_FALSE(document_);
  // SHA1's multi-threaded pass was the last made; nothing ran after it.
  ASSERT_EQ(state_.made.size(), 6u);
  EXPECT_EQ(delegate_->calls.back(), "finish_benchmark null");
  EXPECT_EQ(std::count(delegate_->calls.begin(), delegate_->calls.end(), "finish_benchmark null"),
            1);
  // The sanitizer build shows that the partial document and its nodes went.
}

// What a worker thread that cannot start throws reaches the driver's caller.
TEST_F(BenchmarkDriverTest, AWorkerThreadThatCannotStartFailsTheRun) {
  // Builds every workload with a thread start that fails with EAGAIN, the code pthread_create
  // returns when resources are short. This lookup does not record anything in made.
  driver_->set_factory_lookup([this](WorkloadType) -> BenchmarkDriver::WorkloadMaker {
    return [this](const WorkloadParameters* params, const WorkloadOptions* options) {
      auto workload = std::make_unique<FakeWorkload>(params, options, &state_);
      workload->set_thread_start([](pthread_t*, void* (*)(void*), void*) { return EAGAIN; });
      return workload;
    };
  });
  // The failure must reach the caller as std::system_error whose message names the worker thread,
  // and the delegate must still receive finish_benchmark null.
  try {
    run(quick());
    ADD_FAILURE() << "the run returned";
  } catch (const std::system_error& e) {
    EXPECT_NE(std::string(e.what()).find("could not start workload worker thread: "),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(delegate_->calls.back(), "finish_benchmark null");
}

}  // namespace
