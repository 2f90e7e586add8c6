/*
 * Drives the Workload base class's run loop with fakes in place of real kernels, clocks and thread
 * starts. run() starts thread_count() worker threads and has each call initialize(tid). Each
 * iteration then starts the clock once, runs worker(tid) on every thread, stops the clock once and
 * calls reset() once, and the stopped times are summarised into result(). Exceptions from
 * starting, initialising or working threads come out of run(). The tests also cover cancellation,
 * the thread-count governors, the start-barrier spin and pinning workers to processors.
 */
#include "corvalane/workload/workload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "platform/process_info.h"
#include "support/command_output.h"
#include "sysinfo/sysinfo.h"

namespace {

// Hands out the given iteration times in order.
class ScriptedClock : public IterationClock {
 public:
  // Times are returned in order. vector::at throws std::out_of_range if stop() is called more
  // often than there are scripted times.
  explicit ScriptedClock(std::vector<double> times) : times_(std::move(times)) {}
  void start() override { ++starts_; }
  double stop() override { return times_.at(stops_++); }
  int starts() const { return starts_; }

 private:
  std::vector<double> times_;
  int starts_ = 0;
  size_t stops_ = 0;
};

// Counts what the run loop calls; thread 0 raises the cancel flag during
// iteration cancel_at (counted from 0) when asked to.
class FakeWorkload : public Workload {
 public:
  // The thread count is fixed by the base constructor, so both per-thread vectors are sized before
  // any thread runs.
  FakeWorkload(const WorkloadParameters* params, const WorkloadOptions* options)
      : Workload(params, options, &Workload::processor_governor),
        initialized_(thread_count(), 0),
        calls_(thread_count(), 0) {}

  WorkloadUnit units() const override { return kWorkloadUnitPixelsPerSecond; }
  void initialize(int tid) override { initialized_[tid] = 1; }
  void reset() override { ++resets_; }
  // Thread 0 raises the flag before counting, and it compares against the calls made so far. The
  // call numbered cancel_at_ therefore still runs to completion.
  void worker(int tid) override {
    if (tid == 0 && cancel_ && calls_[0] == cancel_at_)
      cancel_->store(true);
    ++calls_[tid];
  }
  uint64_t compute_work() const override { return 1000; }

  // Arms the fake so that thread 0 raises flag during its call numbered iteration, counted from 0.
  // The default of -1 never matches.
  void cancel_during(int iteration, std::atomic<bool>* flag) {
    cancel_at_ = iteration;
    cancel_ = flag;
  }

  std::vector<int> initialized_;  // each slot written by its own thread
  std::vector<int> calls_;        // each slot written by its own thread
  int resets_ = 0;

 private:
  int cancel_at_ = -1;
  std::atomic<bool>* cancel_ = nullptr;
};

struct RunSetup {
  WorkloadParameters params;
  WorkloadOptions options;
  // The Mandelbrot type is only a tag here; FakeWorkload supplies all the behaviour.
  RunSetup(int threads, uint32_t iterations) {
    params.type = kWorkloadMandelbrot;
    params.multithreaded = true;
    options.threads = threads;
    options.iterations = iterations;
  }
};

struct Statistics {
  double min, max, mean, median, stddev;
};

// The times and their statistics in a result, exactly (the deviation to
// within rounding).
void expect_statistics(const WorkloadResult& r,
                       const std::vector<double>& times,
                       const Statistics& expected) {
  EXPECT_EQ(r.times, times);
  EXPECT_EQ(r.runtime_min, expected.min);
  EXPECT_EQ(r.runtime_max, expected.max);
  EXPECT_EQ(r.runtime_mean, expected.mean);
  EXPECT_EQ(r.runtime_median, expected.median);
  EXPECT_DOUBLE_EQ(r.runtime_stddev, expected.stddev);
}

TEST(WorkloadTest, StatisticsFromScriptedTimes) {
  struct Case {
    std::vector<double> times;
    double min, max, mean, median, stddev;
  };
  // The deviation is the sample one, dividing by n - 1. For 4, 1, 3, 2 the squared distances from
  // 2.5 sum to 5, and sqrt(5 / 3) = 1.29099. The median of an even count is the mean of the middle
  // two.
  const Case cases[] = {
      {{3, 1, 2}, 1, 3, 2, 2, 1},
      {{4, 1, 3, 2}, 1, 4, 2.5, 2.5, 1.2909944487358056},
      {{0.5}, 0.5, 0.5, 0.5, 0.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.times));
    RunSetup setup(3, static_cast<uint32_t>(c.times.size()));
    FakeWorkload workload(&setup.params, &setup.options);
    ScriptedClock clock(c.times);
    workload.set_clock(&clock);
    workload.run();

    const WorkloadResult& r = workload.result();
    expect_statistics(r, c.times, {c.min, c.max, c.mean, c.median, c.stddev});
    EXPECT_EQ(r.work, 1000u);
    // The rate is work over the fastest iteration, not over the mean.
    EXPECT_EQ(r.rate, 1000.0 / c.min);
    EXPECT_EQ(r.workload_id, static_cast<uint32_t>(kWorkloadMandelbrot));
    EXPECT_EQ(r.units, static_cast<uint32_t>(kWorkloadUnitPixelsPerSecond));
    EXPECT_EQ(r.threads, 3);
    EXPECT_EQ(workload.resets_, static_cast<int>(c.times.size()));
    EXPECT_EQ(clock.starts(), static_cast<int>(c.times.size()));
    for (int tid = 0; tid < 3; ++tid) {
      EXPECT_EQ(workload.initialized_[tid], 1) << "tid " << tid;
      EXPECT_EQ(workload.calls_[tid], static_cast<int>(c.times.size())) << "tid " << tid;
    }
  }
}

TEST(WorkloadTest, SummaryOfIterationTimes) {
  struct Case {
    std::vector<double> times;
    uint64_t work;
    double min, max, mean, median, stddev, rate;
  };
  // Rate = work / min: 10 / 0.25 = 40 and 7 / 2 = 3.5. With no times everything is 0, work
  // included.
  const Case cases[] = {
      {{3, 1, 2}, 1000, 1, 3, 2, 2, 1, 1000},
      {{0.25, 0.5}, 10, 0.25, 0.5, 0.375, 0.375, 0.17677669529663687, 40},
      {{2}, 7, 2, 2, 2, 2, 0, 3.5},
      {{}, 99, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.times));
    const WorkloadResult r = summarize_iterations(c.times, c.work);
    expect_statistics(r, c.times, {c.min, c.max, c.mean, c.median, c.stddev});
    EXPECT_EQ(r.rate, c.rate);
    EXPECT_EQ(r.work, c.times.empty() ? 0u : c.work);
    // summarize_iterations fills only the timing fields, work and rate; the thread count and
    // workload id stay 0.
    EXPECT_EQ(r.threads, 0);
    EXPECT_EQ(r.workload_id, 0u);
  }
}

void expect_empty_result(const Workload& workload, int threads) {
  const WorkloadResult& r = workload.result();
  EXPECT_TRUE(r.times.empty());
  EXPECT_EQ(r.rate, 0.0);
  EXPECT_EQ(r.runtime_min, 0.0);
  EXPECT_EQ(r.runtime_max, 0.0);
  EXPECT_EQ(r.runtime_mean, 0.0);
  EXPECT_EQ(r.runtime_median, 0.0);
  EXPECT_EQ(r.runtime_stddev, 0.0);
  EXPECT_EQ(r.work, 0u);
  EXPECT_EQ(r.workload_id, static_cast<uint32_t>(kWorkloadMandelbrot));
  EXPECT_EQ(r.units, static_cast<uint32_t>(kWorkloadUnitPixelsPerSecond));
  EXPECT_EQ(r.threads, threads);
}

// Each search resumes one character past the previous match, so overlapping occurrences are
// counted too.
size_t count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

TEST(WorkloadTest, CancelledBeforeFirstIterationRunsNothingAndJoinsEveryThread) {
  RunSetup setup(4, 4);
  std::atomic<bool> cancel{true};
  setup.options.cancel = &cancel;
  FakeWorkload workload(&setup.params, &setup.options);

  testing::internal::CaptureStderr();
  workload.run();
  const std::string log = testing::internal::GetCapturedStderr();

  // A flag that is already raised stops the run before the first iteration, but only after every
  // thread has started and initialised. The result still carries the workload's identity and
  // thread count, with zero work and no times.
  expect_empty_result(workload, 4);
  EXPECT_EQ(workload.resets_, 0);
  for (int tid = 0; tid < 4; ++tid) {
    EXPECT_EQ(workload.initialized_[tid], 1) << "tid " << tid;
    EXPECT_EQ(workload.calls_[tid], 0) << "tid " << tid;
  }
  // Setup lines are logged once per run and once per thread even when cancelled, and no iteration
  // line appears.
  EXPECT_EQ(count(log, "workload 2002 alloc size "), 1u) << log;
  EXPECT_EQ(count(log, "workload 2002 spawning 4 worker(s)"), 1u) << log;
  for (int tid = 0; tid < 4; ++tid) {
    EXPECT_EQ(count(log, "workload 2002 tid " + std::to_string(tid) + " "), 1u) << log;
  }
  EXPECT_EQ(count(log, " iteration "), 0u) << log;
}

TEST(WorkloadTest, ZeroIterationsLeavesZeros) {
  RunSetup setup(2, 0);
  FakeWorkload workload(&setup.params, &setup.options);
  workload.run();
  // Zero iterations leave the same empty result as a cancel before the first iteration.
  expect_empty_result(workload, 2);
}

TEST(WorkloadTest, CancelDuringIterationKFinishesItAndStartsNoOther) {
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    RunSetup setup(3, 10);
    std::atomic<bool> cancel{false};
    setup.options.cancel = &cancel;
    FakeWorkload workload(&setup.params, &setup.options);
    workload.cancel_during(k, &cancel);
    workload.run();

    // The iteration during which the flag rose is completed on every thread and timed, so k + 1
    // times are kept and a positive rate is still computed.
    EXPECT_EQ(workload.result().times.size(), static_cast<size_t>(k + 1));
    for (int tid = 0; tid < 3; ++tid)
      EXPECT_EQ(workload.calls_[tid], k + 1) << "tid " << tid;
    EXPECT_GT(workload.result().rate, 0.0);
  }
}

// Throws std::bad_alloc where told to, as a workload whose buffers cannot be
// allocated does.
class FailingWorkload : public FakeWorkload {
 public:
  using FakeWorkload::FakeWorkload;
  // Marks the thread initialised before throwing, so the test can see that initialize ran on it.
  void initialize(int tid) override {
    FakeWorkload::initialize(tid);
    if (tid == fail_initialize_tid)
      throw std::bad_alloc();
  }
  void worker(int tid) override {
    FakeWorkload::worker(tid);
    // calls_ has just been incremented, so a value of 2 means this is the thread's second worker
    // call.
    if (tid == fail_worker_tid && calls_[tid] == 2)
      throw std::bad_alloc();
  }
  int fail_initialize_tid = -1;
  int fail_worker_tid = -1;  // fails in the second iteration
};

// A thread start that fails from the given start on, as when the process is
// out of address space for stacks; counts the attempts.
struct FailingStart {
  int succeed = 0;
  int attempts = 0;
  // Starts numbered succeed and later return EAGAIN without creating a thread; earlier ones use
  // pthread_create with default attributes.
  Thread::StartFunction function() {
    return [this](pthread_t* thread, void* (*body)(void*), void* arg) {
      if (attempts++ >= succeed)
        return EAGAIN;
      return pthread_create(thread, nullptr, body, arg);
    };
  }
};

TEST(WorkloadTest, AThreadThatCannotStartFailsTheRunAndReleasesTheOthers) {
  for (int succeed : {0, 1, 3}) {
    SCOPED_TRACE(succeed);
    RunSetup setup(4, 3);
    FakeWorkload workload(&setup.params, &setup.options);
    FailingStart start{succeed};
    workload.set_thread_start(start.function());
    // The first failed start must surface as a system_error carrying its errno. Threads already
    // started must be released rather than left waiting, or run() would never return.
    try {
      workload.run();  // hung forever when a start failed
      ADD_FAILURE() << "run() returned";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), EAGAIN);
      EXPECT_STREQ(e.what(),
                   "could not start workload worker thread: Resource temporarily unavailable");
    }
    EXPECT_EQ(start.attempts, succeed + 1);  // no start after the failed one
    // Released threads never reached initialize, so nothing ran and run() set no result.
    for (int tid = 0; tid < 4; ++tid) {
      EXPECT_EQ(workload.initialized_[tid], 0) << "tid " << tid;
      EXPECT_EQ(workload.calls_[tid], 0) << "tid " << tid;
    }
    EXPECT_EQ(workload.resets_, 0);
    EXPECT_EQ(workload.result().threads, 0);  // untouched
  }
}

TEST(WorkloadTest, AWorkerThatFailsToInitializeFailsTheRunBeforeTiming) {
  RunSetup setup(3, 4);
  FailingWorkload workload(&setup.params, &setup.options);
  workload.fail_initialize_tid = 1;
  ScriptedClock clock({1, 1, 1, 1});
  workload.set_clock(&clock);
  // The bad_alloc from thread 1's initialize leaves run() before the clock is started. Every
  // thread still marked itself initialised first.
  EXPECT_THROW(workload.run(), std::bad_alloc);
  EXPECT_EQ(clock.starts(), 0);
  EXPECT_EQ(workload.resets_, 0);
  for (int tid = 0; tid < 3; ++tid) {
    EXPECT_EQ(workload.initialized_[tid], 1) << "tid " << tid;
    EXPECT_EQ(workload.calls_[tid], 0) << "tid " << tid;
  }
  EXPECT_TRUE(workload.result().times.empty());
}

TEST(WorkloadTest, AWorkerThatThrowsEndsTheRunAtThatIteration) {
  RunSetup setup(3, 5);
  FailingWorkload workload(&setup.params, &setup.options);
  workload.fail_worker_tid = 2;
  ScriptedClock clock({1, 1, 1, 1, 1});
  workload.set_clock(&clock);
  // Thread 2 throws in the second iteration, after counting it. Every thread has then made two
  // worker calls, the clock was started twice, and the result was never published, so threads
  // stays 0.
  EXPECT_THROW(workload.run(), std::bad_alloc);
  EXPECT_EQ(clock.starts(), 2);
  for (int tid = 0; tid < 3; ++tid)
    EXPECT_EQ(workload.calls_[tid], 2) << "tid " << tid;
  EXPECT_EQ(workload.result().threads, 0);
}

TEST(WorkloadTest, ThreadCountFromGovernor) {
  WorkloadOptions options;
  options.threads = 6;
  WorkloadParameters single{kWorkloadMandelbrot, false};
  WorkloadParameters multi{kWorkloadMandelbrot, true};
  // A single-threaded pass gets one thread; a multithreaded one gets options.threads through
  // processor_governor, which returns 6 for 6.
  EXPECT_EQ(FakeWorkload(&single, &options).thread_count(), 1);
  EXPECT_EQ(FakeWorkload(&multi, &options).thread_count(), 6);
  EXPECT_EQ(Workload::processor_governor(6), 6);
}

TEST(WorkloadTest, MemoryGovernorCapsAtTwoPerPackageAndNeverYieldsZero) {
  struct Case {
    int n;
    int64_t packages;
    int expected;
  };
  // At most two threads per processor package and never more than n. A package count below 1
  // counts as 1, so 6 threads on 2 packages give 4, and on 0 or -3 packages give 2.
  const Case cases[] = {
      {6, 1, 2}, {6, 2, 4}, {6, 4, 6}, {1, 4, 1}, {6, 0, 2}, {6, -3, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(workload_internal::memory_governor(c.n, c.packages), c.expected)
        << "n " << c.n << " packages " << c.packages;
  }
  // The live check reads the package count from sysinfo and clamps it to at least 1 in the same
  // way.
  const int64_t packages =
      std::max<int64_t>(sysinfo_value_integer(SystemMetricType::processors), 1);
  EXPECT_EQ(Workload::memory_governor(6), std::min<int64_t>(6, 2 * packages));
  EXPECT_EQ(Workload::memory_thread_cap(), 2 * packages);
}

// Workers spinning at the start barrier with no processor left for the
// coordinator end up two to a processor; only a crew that leaves one spare
// may spin.
TEST(WorkloadTest, StartBarrierSpinsOnlyWithAProcessorToSpare) {
  struct Case {
    int workers;
    int64_t processors;
    bool spins;
  };
  // Spinning needs fewer workers than processors, leaving one for the coordinator. Processor
  // counts of 0 or below never spin.
  const Case cases[] = {
      {1, 2, true},  {3, 4, true},  {7, 8, true},   {4, 4, false}, {8, 4, false},
      {2, 1, false}, {1, 1, false}, {4, -1, false}, {4, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(workload_internal::start_spin(c.workers, c.processors),
              c.spins ? workload_internal::kStartSpin : std::chrono::microseconds(0))
        << c.workers << " workers on " << c.processors << " processors";
  }
  EXPECT_GT(workload_internal::kStartSpin.count(), 0);

  // A run's crew as large as this process's processors sleeps at the start.
  const int64_t processors = platform::allowed_processor_count();
  ASSERT_GE(processors, 1);
  WorkloadOptions options;
  options.threads = static_cast<uint32_t>(processors);
  WorkloadParameters multi{kWorkloadMandelbrot, true};
  // Threads equal to the allowed processors leave none spare, so the crew sleeps. A
  // single-threaded pass on two or more processors has one to spare and spins.
  EXPECT_EQ(FakeWorkload(&multi, &options).start_spin(), std::chrono::microseconds(0));
  if (processors >= 2) {
    WorkloadParameters single{kWorkloadMandelbrot, false};
    EXPECT_EQ(FakeWorkload(&single, &options).start_spin(), workload_internal::kStartSpin);
  }
}

// Records the processors each worker may run on while it works.
class PlacementWorkload : public Workload {
 public:
  PlacementWorkload(const WorkloadParameters* params, const WorkloadOptions* options)
      : Workload(params, options, &Workload::processor_governor), seen_(thread_count()) {}

  WorkloadUnit units() const override { return kWorkloadUnitPixelsPerSecond; }
  void reset() override {}
  // Reads the affinity from inside worker on the worker's own thread, so any pinning applied to
  // that thread shows up here.
  void worker(int tid) override { seen_[tid] = platform::allowed_processors(); }
  uint64_t compute_work() const override { return 1; }

  std::vector<std::vector<int>> seen_;  // each slot written by its own thread
};

// Left to the scheduler, a crew with no processor to spare could have two
// workers share one while another idled; each now keeps one of its own.
TEST(WorkloadTest, EachWorkerWorksOnAProcessorOfItsOwn) {
  const std::vector<int> processors = platform::allowed_processors();
  ASSERT_FALSE(processors.empty());
  RunSetup setup(static_cast<int>(processors.size()), 2);
  PlacementWorkload workload(&setup.params, &setup.options);
  // A crew exactly as large as the allowed processor set is pinned.
  EXPECT_TRUE(workload.pins_workers());
  workload.run();
  std::vector<int> used;
  for (int tid = 0; tid < workload.thread_count(); ++tid) {
    ASSERT_EQ(workload.seen_[tid].size(), 1u) << "tid " << tid;
    // Worker tid is confined to the tid-th entry of allowed_processors().
    EXPECT_EQ(workload.seen_[tid][0], processors[tid]) << "tid " << tid;
    used.push_back(workload.seen_[tid][0]);
  }
  std::sort(used.begin(), used.end());
  // After sorting, the absence of adjacent duplicates means no two workers shared a processor.
  EXPECT_EQ(std::adjacent_find(used.begin(), used.end()), used.end());
  // The coordinating thread is not confined.
  EXPECT_EQ(platform::allowed_processors(), processors);
}

// A crew with a processor to spare, and a one-thread pass, stay free to move.
TEST(WorkloadTest, ACrewWithAProcessorToSpareIsNotConfined) {
  const std::vector<int> processors = platform::allowed_processors();
  if (processors.size() < 2)
    GTEST_SKIP() << "this process may run on one processor only";
  // One thread fewer than the allowed processors leaves one spare, so each worker keeps the whole
  // allowed set, and so does the single-threaded pass below.
  RunSetup setup(static_cast<int>(processors.size()) - 1, 1);
  PlacementWorkload smaller(&setup.params, &setup.options);
  EXPECT_FALSE(smaller.pins_workers());
  smaller.run();
  for (int tid = 0; tid < smaller.thread_count(); ++tid)
    EXPECT_EQ(smaller.seen_[tid], processors) << "tid " << tid;
  setup.params.multithreaded = false;
  PlacementWorkload single(&setup.params, &setup.options);
  single.run();
  EXPECT_EQ(single.seen_[0], processors);
}

TEST(WorkloadTest, WorkersArePinnedOnlyWithNoProcessorToSpare) {
  struct Case {
    int workers;
    int64_t processors;
    bool pinned;
  };
  // Pinning happens exactly when workers >= processors, the reverse of the start-barrier spin for
  // positive counts. Processor counts of 0 or below never pin.
  const Case cases[] = {
      {1, 2, false}, {3, 4, false},  {4, 4, true},  {8, 4, true},
      {1, 1, true},  {4, -1, false}, {4, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(workload_internal::pins_workers(c.workers, c.processors), c.pinned)
        << c.workers << " workers on " << c.processors << " processors";
  }
}

TEST(WorkloadTest, DefaultOptions) {
  WorkloadOptions options;
  EXPECT_FALSE(options.integer_and_floating_point_only);
  EXPECT_TRUE(options.gather_system_information);
  EXPECT_EQ(options.iterations, 4u);
  EXPECT_EQ(options.size_class, 0u);
  EXPECT_TRUE(options.single_threaded);
  EXPECT_TRUE(options.multi_threaded);
  // The processors this process may use (what nproc prints), not the
  // machine's, and never fewer than two.
  EXPECT_EQ(options.threads, WorkloadOptions::default_thread_count());
  // An empty output, as when nproc cannot be run, skips the cross-check.
  const std::string nproc = test::command_output("nproc");
  if (!nproc.empty()) {
    EXPECT_EQ(options.threads, std::max<uint32_t>(std::stoul(nproc), 2));
  }
  EXPECT_EQ(options.cancel, nullptr);
}

TEST(WorkloadTest, ResultIsZeroBeforeRun) {
  RunSetup setup(2, 4);
  FakeWorkload workload(&setup.params, &setup.options);
  const WorkloadResult& r = workload.result();
  // Before run() the result is all zeros, even the workload id and thread count that run() fills
  // in later.
  EXPECT_EQ(r.workload_id, 0u);
  EXPECT_EQ(r.threads, 0);
  EXPECT_EQ(r.rate, 0.0);
  EXPECT_TRUE(r.times.empty());
}

}  // namespace
