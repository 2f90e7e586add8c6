/*
 * Tests the battery and thermal endurance drivers, the worker-thread load and the helpers they
 * use, on a fake clock and with live sources. FakeRun supplies EnduranceSources whose clock moves
 * only when a load pass adds its busy time or a sleep adds its request, so report times, duty
 * cycles and targets come out exact. Recording delegates capture what each driver reports and
 * saves. A thread-start function that fails partway checks two things: a load whose workers cannot
 * all start throws, and the workers that did start have finished by then.
 */
#include <atomic>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "base/thread.h"
#include "corvalane/battery_driver.h"
#include "corvalane/thermal_driver.h"
#include "platform/battery.h"
#include "platform/system_source.h"
#include "support/scoped_temp_dir.h"

namespace {

using endurance::EnduranceLoad;
using endurance::EnduranceSources;

// A run on a fake clock: each pass of the load takes `busy(pass)` seconds
// and sleeps take exactly what they ask for, so timings are exact.
struct FakeRun {
  // Fake time in nanoseconds, moved only by passes and sleeps.
  uint64_t now_ns = 0;
  // Completed passes. busy receives the count before the increment, and after_pass receives it
  // after.
  int passes = 0;
  std::function<double(int)> busy = [](int) { return 0.05; };
  // Called after each pass with the new pass count; tests use it to cancel a driver at a chosen
  // point.
  std::function<void(int)> after_pass = [](int) {};

  class Load : public EnduranceLoad {
   public:
    explicit Load(FakeRun* run) : run_(run) {}
    void run_pass() override {
      // Adding half a nanosecond before truncating rounds to the nearest nanosecond, so 0.05 s
      // becomes exactly 50000000 ns and not one less because of floating-point error.
      run_->now_ns += static_cast<uint64_t>(run_->busy(run_->passes) * 1e9 + 0.5);
      run_->after_pass(++run_->passes);
    }

   private:
    FakeRun* run_;
  };

  double seconds() const { return static_cast<double>(now_ns) / 1e9; }

  EnduranceSources sources() {
    EnduranceSources sources;
    // The lambdas capture this, so the FakeRun must outlive the sources and any driver that uses
    // them.
    sources.clock = [this] { return now_ns; };
    sources.sleep_ms = [this](unsigned int ms) { now_ns += uint64_t{ms} * 1000000; };
    sources.make_load = [this] { return std::unique_ptr<EnduranceLoad>(new Load(this)); };
    sources.battery = [] { return platform::BatteryReading{}; };
    // Three processors; the first highest reading is 2.4 GHz at index 1, which the thermal tests
    // expect as core 1 at 2400 MHz.
    sources.frequencies = [] { return std::vector<uint64_t>{1800000000, 2400000000, 2400000000}; };
    sources.gather_sysinfo = false;
    return sources;
  }
};

// Records whether the document was genuine at the start and at each progress report, and keeps
// each report's JSON so the tests can reload it.
class RecordingBatteryDelegate : public BatteryDelegate {
 public:
  void start(BatteryDocument* document) override { started = document->genuine(); }
  void progress(BatteryDocument* document) override {
    genuine_at_reports.push_back(document->genuine());
    saved.push_back(document->json());
  }

  bool started = false;
  std::vector<bool> genuine_at_reports;
  std::vector<std::string> saved;
};

template <typename T>
RefPtr<T> make_ref() {
  return adopt_ref(new T);
}

std::vector<int32_t> duty_cycles(const BatteryDocument& document) {
  std::vector<int32_t> duties;
  for (const BatteryResultNode* row : document.results)
    duties.push_back(row->duty_cycle);
  return duties;
}

TEST(BatteryDriverTest, ShortLoadKeepsTheFloorAndReportsEveryTenSeconds) {
  FakeRun run;
  run.after_pass = [&](int) {};
  auto delegate = make_ref<RecordingBatteryDelegate>();
  EnduranceSources sources = run.sources();
  RefPtr<BatteryDriver> driver;
  sources.battery = [&] {
    // On the battery, one percent per 10 seconds, until the charger comes at 25 s.
    platform::BatteryReading reading;
    // Level 100 at the start, 99 at 10 s, 98 at 20 s and 97 at 30 s.
    reading.level = 100 - static_cast<int32_t>(run.seconds() / 10);
    reading.state =
        run.seconds() < 25 ? platform::BatteryState::kUnplugged : platform::BatteryState::kCharging;
    return reading;
  };
  driver = adopt_ref(new BatteryDriver(delegate.get(), std::move(sources)));
  RefPtr<BatteryDocument> document = driver->run_battery_test();

  // Each iteration is 0.05 s of load and a 0.05 s sleep to the 0.1 s target.
  ASSERT_EQ(document->results.size(), 3u);  // the report at 30 s sees the charger
  EXPECT_EQ(duty_cycles(*document), (std::vector<int32_t>{50, 50, 50}));
  const int32_t timestamps[] = {10, 20, 30};
  for (size_t i = 0; i < 3; ++i) {
    const BatteryResultNode* row = document->results[i];
    EXPECT_EQ(row->timestamp, timestamps[i]);
    EXPECT_EQ(row->iterations, 100);
    EXPECT_DOUBLE_EQ(row->runtime_mean, 0.05);
    EXPECT_EQ(row->runtime_stddev, 0.0);
    EXPECT_EQ(row->battery_level, 100 - timestamps[i] / 10);
  }
  // The reading at 20 s is still kUnplugged and is recorded as 3; the one at 30 s is kCharging and
  // is recorded as 1.
  EXPECT_EQ(document->results[1]->battery_state, 3);
  EXPECT_EQ(document->results[2]->battery_state, 1);
  EXPECT_EQ(document->iterations, 300);
  EXPECT_EQ(document->initial_battery_level, 100);
  // The final level is the one read at the last report, at 30 s.
  EXPECT_EQ(document->final_battery_level, 97);
  EXPECT_DOUBLE_EQ(document->iterations_second, 10.0);  // one iteration per 0.1 s target
  EXPECT_EQ(document->battery_runtime, 30);
  EXPECT_EQ(document->run_score, 5);  // 30 s x 1/60 x 10

  // Genuine from the start and after every report; each report's save
  // reloads genuine.
  EXPECT_TRUE(delegate->started);
  EXPECT_EQ(delegate->genuine_at_reports, (std::vector<bool>{true, true, true}));
  for (const std::string& json : delegate->saved) {
    // Each saved JSON must reload as genuine, so the checksum written at each report matches that
    // report's contents.
    RefPtr<Document> reloaded = adopt_ref(Document::create(json));
    ASSERT_NE(reloaded.get(), nullptr);
    EXPECT_TRUE(reloaded->genuine());
  }
  EXPECT_TRUE(document->genuine());
}

TEST(BatteryDriverTest, LongLoadRaisesTheTarget) {
  FakeRun run;
  run.busy = [](int) { return 0.2; };
  auto delegate = make_ref<RecordingBatteryDelegate>();
  RefPtr<BatteryDriver> driver = adopt_ref(new BatteryDriver(delegate.get(), run.sources()));
  // Set after the driver exists, because the lambda cancels it; the load reads run.after_pass at
  // each pass, so this replacement takes effect.
  run.after_pass = [&](int passes) {
    if (passes == 150)
      driver->cancel();
  };
  // Cancelled at pass 150 with three reports in. Each target is 1.5 times the last while the mean
  // is above it, and the duty is truncated: 0.2/0.15 gives 133 and 0.2/0.225 gives 88.
  RefPtr<BatteryDocument> document = driver->run_battery_test();
  // T 0.1 -> 0.15 -> 0.225: duty 0.2 / T.
  EXPECT_EQ(duty_cycles(*document), (std::vector<int32_t>{200, 133, 88}));
  // Each report adds the iterations per second of its interval, 1 / max(T,
  // mean) with T before its adjustment: 5, 5, then 1 / 0.225.
  EXPECT_NEAR(document->iterations_second, (5.0 + 5.0 + 1 / 0.225) / 3, 1e-12);
}

TEST(BatteryDriverTest, ChargerRuleNeedsAnUnpluggedReportFirst) {
  FakeRun run;
  auto delegate = make_ref<RecordingBatteryDelegate>();
  EnduranceSources sources = run.sources();
  // Charging at the start and at 10 s, unplugged at 20 s, full at 30 s.
  sources.battery = [&] {
    platform::BatteryReading reading;
    reading.level = 50;
    const double t = run.seconds();
    // The charging report at 10 s does not end the run, because no unplugged report came first.
    // The full reading at 30 s, after the unplugged one at 20 s, does end it, and is recorded as
    // 2.
    reading.state = t < 15   ? platform::BatteryState::kCharging
                    : t < 25 ? platform::BatteryState::kUnplugged
                             : platform::BatteryState::kFull;
    return reading;
  };
  RefPtr<BatteryDriver> driver = adopt_ref(new BatteryDriver(delegate.get(), std::move(sources)));
  RefPtr<BatteryDocument> document = driver->run_battery_test();
  ASSERT_EQ(document->results.size(), 3u);
  EXPECT_EQ(document->results.back()->battery_state, 2);
}

TEST(BatteryDriverTest, CancelBeforeTheFirstReport) {
  FakeRun run;
  auto delegate = make_ref<RecordingBatteryDelegate>();
  RefPtr<BatteryDriver> driver = adopt_ref(new BatteryDriver(delegate.get(), run.sources()));
  run.after_pass = [&](int passes) {
    // 25 passes of 0.05 s load plus 0.05 s sleep take 2.5 s, well before the first report at 10 s.
    if (passes == 25)
      driver->cancel();
  };
  RefPtr<BatteryDocument> document = driver->run_battery_test();
  EXPECT_TRUE(document->results.empty());
  EXPECT_EQ(document->iterations, 25);
  // With no report there are no intervals to average, so the iterations per second and the score
  // stay 0.
  EXPECT_EQ(document->iterations_second, 0.0);
  EXPECT_EQ(document->run_score, 0);
  EXPECT_EQ(document->battery_runtime, 2);  // 2.5 s, truncated
  EXPECT_TRUE(document->genuine());
  EXPECT_TRUE(delegate->saved.empty());
}

// The battery comes from a power-supply tree under a replaceable root.
TEST(BatteryDriverTest, LiveSourcesReadTheBatteryUnderTheirRoot) {
  test::ScopedTempDir root("endurance-battery");
  // Builds a power-supply directory under a temporary root, so the live source reads this tree
  // rather than the machine's own.
  const auto supply = root.path() / "sys/class/power_supply/BAT0";
  std::filesystem::create_directories(supply);
  auto write = [&](const char* name, const char* text) { std::ofstream(supply / name) << text; };
  write("type", "Battery\n");
  write("capacity", "73\n");
  write("status", "Discharging\n");
  EnduranceSources sources =
      EnduranceSources::live(platform::SystemSource(root.path().string(), platform::KernelFacts{}));
  const platform::BatteryReading reading = sources.battery();
  EXPECT_EQ(reading.level, 73);
  // The capacity file gives the level, and a "Discharging" status reads as kUnplugged.
  EXPECT_EQ(reading.state, platform::BatteryState::kUnplugged);
}

// A machine whose files tell no clock (no cpufreq, no "cpu MHz"): every
// processor reads the one timed estimate of the report, never 0.
TEST(ThermalDriverTest, LiveSourcesMeasureAClockThatNoFileTells) {
  test::ScopedTempDir root("endurance-clock");
  EnduranceSources sources =
      EnduranceSources::live(platform::SystemSource(root.path().string(), platform::KernelFacts{}));
  const std::vector<uint64_t> hertz = sources.frequencies();
  // An empty root has no frequency files, so the source must time the clock itself; the result
  // must be a whole number of MHz, shared by every processor.
  ASSERT_FALSE(hertz.empty());
  EXPECT_GT(hertz[0], 0u);
  EXPECT_EQ(hertz[0] % 1000000, 0u);
  for (size_t i = 1; i < hertz.size(); ++i)
    EXPECT_EQ(hertz[i], hertz[0]) << "i: " << i;
}

class RecordingThermalDelegate : public ThermalDelegate {
 public:
  // Keeps each report's target; the tests also use the count to cancel after a chosen number of
  // reports.
  void progress(ThermalResultNode* row) override { targets.push_back(row->runtime_target); }
  std::vector<double> targets;
};

TEST(ThermalDriverTest, TargetMovesHalfWayToTheMeanAndFrequenciesAreRecorded) {
  FakeRun run;
  run.busy = [](int) { return 0.3; };
  auto delegate = make_ref<RecordingThermalDelegate>();
  RefPtr<ThermalDriver> driver = adopt_ref(new ThermalDriver(delegate.get(), run.sources()));
  RecordingThermalDelegate* recorder = delegate.get();
  // Checked after every pass, so the run stops at the first pass after the third report.
  run.after_pass = [&](int) {
    if (recorder->targets.size() == 3)
      driver->cancel();
  };
  RefPtr<ThermalDocument> document = driver->run_thermal_test();
  // 0.1 -> 0.2 -> 0.25 for a steady 0.3 s mean.
  ASSERT_EQ(recorder->targets.size(), 3u);
  // Each step moves half the gap: 0.1 + (0.3 - 0.1)/2 = 0.2, then 0.2 + (0.3 - 0.2)/2 = 0.25.
  EXPECT_DOUBLE_EQ(recorder->targets[0], 0.1);
  EXPECT_DOUBLE_EQ(recorder->targets[1], 0.2);
  EXPECT_DOUBLE_EQ(recorder->targets[2], 0.25);
  ASSERT_EQ(document->results.size(), 3u);
  const ThermalResultNode* first = document->results[0];
  EXPECT_DOUBLE_EQ(first->timestamp, 5.1);  // the first iteration end past 5 s
  // 17 passes of 0.3 s end at 5.1 s, where 16 would end at 4.8 s; this fits a 5 s report interval.
  EXPECT_EQ(first->iterations, 17);
  EXPECT_EQ(first->core, 1);
  // Core and frequency come from the first highest reading of the fake source: 2400000000 Hz at
  // index 1, written as 2400 MHz.
  EXPECT_EQ(first->frequency, 2400u);
  EXPECT_DOUBLE_EQ(first->runtime_mean, 0.3);
  EXPECT_EQ(first->runtime_stddev, 0.0);
  // The stored runtime equals the fake clock at the end of the run.
  EXPECT_DOUBLE_EQ(document->thermal_runtime, run.seconds());
  RefPtr<Document> reloaded = adopt_ref(Document::create(document->json()));
  ASSERT_NE(reloaded.get(), nullptr);
  EXPECT_TRUE(reloaded->genuine());
}

// The target moves half-way to the mean only when they differ by more than
// 1% of the mean.
TEST(ThermalDriverTest, TargetMovesOnlyPastOnePercentOfTheMean) {
  struct Case {
    double busy;
    double next_target;
  };
  // 0.0995 is within 1% of itself of the 0.1 target (a gap of 0.0005 against 0.000995), so the
  // target stays. 0.05 and 0.3 move it half-way, to 0.075 and 0.2.
  for (const Case& c : {Case{0.0995, 0.1}, Case{0.05, 0.075}, Case{0.3, 0.2}}) {
    SCOPED_TRACE(c.busy);
    FakeRun run;
    run.busy = [&c](int) { return c.busy; };
    auto delegate = make_ref<RecordingThermalDelegate>();
    RefPtr<ThermalDriver> driver = adopt_ref(new ThermalDriver(delegate.get(), run.sources()));
    RecordingThermalDelegate* recorder = delegate.get();
    run.after_pass = [&](int) {
      if (recorder->targets.size() == 2)
        driver->cancel();
    };
    driver->run_thermal_test();
    ASSERT_EQ(recorder->targets.size(), 2u);
    EXPECT_DOUBLE_EQ(recorder->targets[0], 0.1);
    EXPECT_DOUBLE_EQ(recorder->targets[1], c.next_target);
  }
}

// A test's shorter interval moves the reports of both runs and nothing else.
TEST(EnduranceDriversTest, ReportIntervalOverride) {
  FakeRun battery_run;
  auto battery_delegate = make_ref<RecordingBatteryDelegate>();
  EnduranceSources battery_sources = battery_run.sources();
  // A one-second interval puts reports at 1, 2 and 3 s, and the charging reading at 3 s ends the
  // run. Ten iterations of 0.05 s load plus 0.05 s sleep fill each second, at a duty of 50.
  battery_sources.report_interval = 1.0;
  battery_sources.battery = [&] {
    platform::BatteryReading reading;
    reading.level = 90;
    reading.state = battery_run.seconds() < 2.5 ? platform::BatteryState::kUnplugged
                                                : platform::BatteryState::kCharging;
    return reading;
  };
  RefPtr<BatteryDriver> battery =
      adopt_ref(new BatteryDriver(battery_delegate.get(), std::move(battery_sources)));
  RefPtr<BatteryDocument> battery_document = battery->run_battery_test();
  ASSERT_EQ(battery_document->results.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(battery_document->results[i]->timestamp, i + 1);
    EXPECT_EQ(battery_document->results[i]->iterations, 10);
    EXPECT_EQ(battery_document->results[i]->duty_cycle, 50);
  }

  FakeRun thermal_run;
  auto thermal_delegate = make_ref<RecordingThermalDelegate>();
  EnduranceSources thermal_sources = thermal_run.sources();
  // At 0.5 s the first report comes after five iterations of 0.1 s. The 0.05 mean is more than 1%
  // away from the target, so the target moves to 0.075 for the passes that follow.
  thermal_sources.report_interval = 0.5;
  RefPtr<ThermalDriver> thermal =
      adopt_ref(new ThermalDriver(thermal_delegate.get(), std::move(thermal_sources)));
  RecordingThermalDelegate* recorder = thermal_delegate.get();
  thermal_run.after_pass = [&](int) {
    if (recorder->targets.size() == 2)
      thermal->cancel();
  };
  RefPtr<ThermalDocument> thermal_document = thermal->run_thermal_test();
  ASSERT_EQ(thermal_document->results.size(), 2u);
  EXPECT_DOUBLE_EQ(thermal_document->results[0]->timestamp, 0.5);
  // The first pass end past 1 s, at the target moved to 0.075 s.
  EXPECT_DOUBLE_EQ(thermal_document->results[1]->timestamp, 1.025);
}

TEST(ThermalDriverTest, FrequencyTable) {
  struct Row {
    std::vector<uint64_t> frequencies;
    int32_t core;
    uint64_t mhz;
  } rows[] = {
      {{1800000000, 2400000000, 2400000000}, 1, 2400},
      {{0, 0}, -1, 0},
      {{1848999999}, 0, 1848},
      {{}, -1, 0},
  };
  // Core is the index of the first highest reading, and the MHz figure truncates its hertz, so
  // 1848999999 gives 1848. All-zero or empty readings give core -1 and 0 MHz, and the raw readings
  // are kept as given.
  for (const Row& row : rows) {
    RefPtr<ThermalResultNode> node = adopt_ref(new ThermalResultNode);
    drivers_internal::fill_frequencies(node.get(), row.frequencies);
    EXPECT_EQ(node->core, row.core);
    EXPECT_EQ(node->frequency, row.mhz);
    EXPECT_EQ(node->frequencies, row.frequencies);
  }
}

TEST(ThermalDriverTest, SampleReserveIsCapped) {
  // A 0.1 s target gives a reserve of 50 samples; a target of 1e-9 s or 0 gives the cap.
  EXPECT_EQ(drivers_internal::thermal_sample_reserve(0.1), 50u);
  EXPECT_EQ(drivers_internal::thermal_sample_reserve(1e-9),
            drivers_internal::kMaxThermalSampleReserve);
  EXPECT_EQ(drivers_internal::thermal_sample_reserve(0.0),
            drivers_internal::kMaxThermalSampleReserve);
}

TEST(EnduranceStatisticsTest, EqualSamplesGiveTheirValueAndOneSampleNoDeviation) {
  // Equal samples give exactly their value as the mean, and a single sample gives no deviation.
  // {1, 3} gives sqrt(2), the n-1 form: squared deviations of 1 and 1, divided by 1.
  EXPECT_EQ(endurance::busy_statistics(std::vector<double>(100, 0.05)).mean, 0.05);
  const endurance::BusyStatistics one = endurance::busy_statistics({0.7});
  EXPECT_EQ(one.mean, 0.7);
  EXPECT_EQ(one.stddev, 0.0);
  EXPECT_DOUBLE_EQ(endurance::busy_statistics({1.0, 3.0}).stddev, std::sqrt(2.0));
}

}  // namespace

namespace {

// The real load: two workers in lock step with the caller, stopped and
// joined by its destructor, with a battery run on top ended by cancel().
TEST(EnduranceLoadTest, WorkersRunPassesAndStop) {
  std::unique_ptr<EnduranceLoad> load = endurance::make_worker_load();
  // Two passes, then destruction; reset must stop and join the workers before it returns.
  load->run_pass();
  load->run_pass();
  load.reset();

  auto delegate = make_ref<RecordingBatteryDelegate>();
  // Live sources with sleeps made instant and no system information gathered, so only the worker
  // load is real.
  EnduranceSources sources = EnduranceSources::live();
  sources.gather_sysinfo = false;
  sources.sleep_ms = [](unsigned int) {};
  RefPtr<BatteryDriver> driver;
  // driver is captured by reference and read when make_load runs, which happens after it is
  // assigned below.
  sources.make_load = [&] {
    struct CancelAfterOne : EnduranceLoad {
      std::unique_ptr<EnduranceLoad> inner = endurance::make_worker_load();
      BatteryDriver* driver = nullptr;
      void run_pass() override {
        inner->run_pass();
        // Cancelling after one real pass ends the run with one iteration and no report.
        driver->cancel();
      }
    };
    auto wrapped = std::make_unique<CancelAfterOne>();
    wrapped->driver = driver.get();
    return std::unique_ptr<EnduranceLoad>(std::move(wrapped));
  };
  driver = adopt_ref(new BatteryDriver(delegate.get(), sources));
  RefPtr<BatteryDocument> document = driver->run_battery_test();
  EXPECT_EQ(document->iterations, 1);
  EXPECT_TRUE(document->results.empty());
  EXPECT_TRUE(document->genuine());
}

}  // namespace

namespace {

// Starts threads through pthread_create until `succeed` have started, then
// fails (EAGAIN) or throws; counts the bodies that ran to their end, which a
// join orders before it returns.
struct CountingStart {
  int succeed = 0;
  bool throw_instead = false;
  int attempts = 0;
  // Atomic, because worker bodies increment it on their own threads.
  std::atomic<int> finished{0};

  struct Body {
    void* (*body)(void*);
    void* arg;
    std::atomic<int>* finished;
  };
  static void* run_body(void* context) {
    // Takes the Body allocated for this start, so it is freed when the thread body returns.
    std::unique_ptr<Body> body(static_cast<Body*>(context));
    body->body(body->arg);
    body->finished->fetch_add(1);
    return nullptr;
  }

  Thread::StartFunction function() {
    return [this](pthread_t* thread, void* (*body)(void*), void* arg) {
      // The first `succeed` attempts start real threads; every later attempt fails, with EAGAIN or
      // a thrown bad_alloc.
      if (attempts++ >= succeed) {
        if (throw_instead)
          throw std::bad_alloc();
        return EAGAIN;
      }
      // Wraps the real body, so the count rises only after that body has returned.
      return pthread_create(thread, nullptr, &CountingStart::run_body,
                            new Body{body, arg, &finished});
    };
  }
};

// Hung for ever at the first pass (or in the destructor) when a worker could
// not start, and left a started worker waiting on a destroyed barrier when
// the second thread could not even be built.
TEST(EnduranceLoadTest, AWorkerThatCannotStartFailsTheLoadAndSendsTheOthersHome) {
  // With 0, the first worker fails to start; with 1, the failure comes after one worker has
  // started. In both cases every started worker must have finished by the time the exception is
  // caught.
  for (int succeed : {0, 1}) {
    SCOPED_TRACE(succeed);
    CountingStart start;
    start.succeed = succeed;
    try {
      endurance::make_worker_load(start.function());
      ADD_FAILURE() << "the load was built";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), EAGAIN);
      // The message is a fixed prefix followed by the system's text for EAGAIN.
      EXPECT_STREQ(e.what(),
                   "could not start workload worker thread: Resource temporarily unavailable");
    }
    EXPECT_EQ(start.attempts, succeed + 1);  // no start after the failed one
    EXPECT_EQ(start.finished.load(), succeed);
  }

  CountingStart throwing;
  throwing.succeed = 1;
  throwing.throw_instead = true;
  // A throw from the start function reaches the caller unchanged, after the one started worker has
  // finished.
  EXPECT_THROW(endurance::make_worker_load(throwing.function()), std::bad_alloc);
  EXPECT_EQ(throwing.finished.load(), 1);
}

// Through make_load, the failure ends both runs with what the load threw,
// before any report.
TEST(EnduranceLoadTest, BothRunsFailWhenAWorkerCannotStart) {
  CountingStart battery_start;
  battery_start.succeed = 1;
  FakeRun battery_run;
  EnduranceSources sources = battery_run.sources();
  sources.make_load = [&] { return endurance::make_worker_load(battery_start.function()); };
  auto battery_delegate = make_ref<RecordingBatteryDelegate>();
  RefPtr<BatteryDriver> battery = adopt_ref(new BatteryDriver(battery_delegate.get(), sources));
  // The system_error from building the load reaches the caller of run_battery_test, and no report
  // is saved.
  EXPECT_THROW(battery->run_battery_test(), std::system_error);
  EXPECT_TRUE(battery_delegate->saved.empty());
  EXPECT_EQ(battery_start.finished.load(), 1);

  CountingStart thermal_start;
  thermal_start.succeed = 1;
  FakeRun thermal_run;
  sources = thermal_run.sources();
  sources.make_load = [&] { return endurance::make_worker_load(thermal_start.function()); };
  auto thermal_delegate = make_ref<RecordingThermalDelegate>();
  RefPtr<ThermalDriver> thermal = adopt_ref(new ThermalDriver(thermal_delegate.get(), sources));
  EXPECT_THROW(thermal->run_thermal_test(), std::system_error);
  EXPECT_EQ(thermal_start.finished.load(), 1);
}

TEST(EnduranceFailureTextTest, OutOfMemoryAndAnEmptyMessageAreWorded) {
  // bad_alloc gets a fixed wording, an empty message gets a fallback, and any other message is
  // kept as it is.
  EXPECT_EQ(endurance::failure_text(std::bad_alloc()), "out of memory");
  EXPECT_EQ(endurance::failure_text(std::runtime_error("")), "the run failed");
  EXPECT_EQ(endurance::failure_text(std::runtime_error("no photograph")), "no photograph");
}

}  // namespace
