#include <filesystem>
#include <memory>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/ref_ptr.h"
#include "corvalane/document/growing_result.h"
#include "corvalane/endurance_run.h"
#include "app/endurance_environment.h"
#include "app/operations/battery_operation.h"
#include "app/operations/thermal_operation.h"
#include "app_test_util.h"
#include "support/scoped_environment.h"
#include "support/scoped_temp_dir.h"

namespace app {
namespace {

using test::ScopedEnvironment;
using test::ScopedTempDir;

using app_test::FakeBattery;
using app_test::FakeEndurance;

EnduranceRunSetup fake_setup(FakeEndurance* run, FakeBattery* battery) {
  EnduranceRunSetup setup;
  setup.sources = run->sources(battery);
  setup.clock = [] { return 0.0; };
  setup.wall_clock = [] { return 1700000000.4; };
  return setup;
}

TEST(VXBatteryOperationTest, CancelledBeforeItStartsCompletesWithNothing) {
  FakeEndurance run;
  FakeBattery battery;
  VXBatteryOperation operation(fake_setup(&run, &battery));
  platform::EventLoop loop;
  app_test::RunEnding ending;
  ending.watch(operation, loop);
  EXPECT_EQ(operation.elapsed_string(), "-");
  operation.cancel();
  operation.start();
  EXPECT_EQ(ending.completions, 0);  // answered on the loop
  loop.run_until_idle();
  EXPECT_EQ(ending.completions, 1);
  EXPECT_EQ(ending.document, nullptr);
  EXPECT_EQ(ending.outcome->kind(), RunOutcome::Kind::kCancelled);
  EXPECT_EQ(run.passes.load(), 0);
}

TEST(VXBatteryOperationTest, CancelBeforeTheFirstReportStillHandsOverTheDocument) {
  ScopedTempDir root("battery-operation");
  ScopedEnvironment data_home("XDG_DATA_HOME", root.path().c_str());
  FakeEndurance run;
  FakeBattery battery;
  battery.set(platform::BatteryState::kUnplugged, 90);
  auto operation = std::make_shared<VXBatteryOperation>(fake_setup(&run, &battery));
  std::shared_ptr<VXBatteryDocument> started;
  std::string path_at_start;
  int progress = 0;
  operation->set_start_handler([&](const std::shared_ptr<VXBatteryDocument>& document) {
    started = document;
    path_at_start = document->file_path();
    operation->cancel();  // before any load ran
  });
  operation->set_progress_handler([&](const std::shared_ptr<VXBatteryDocument>&) { ++progress; });
  platform::EventLoop loop;
  app_test::RunEnding ending;
  ending.watch(*operation, loop);
  operation->start();
  loop.run_until_idle();
  ASSERT_TRUE(started);
  ASSERT_EQ(ending.completions, 1);
  EXPECT_EQ(ending.document, started);
  EXPECT_EQ(ending.outcome->kind(), RunOutcome::Kind::kSaved)
      << ending.outcome->save_status().message();
  EXPECT_EQ(progress, 0);
  // Saved as the run started, and at its end into the same pair.
  const std::string path =
      (root.path() / "corvalane" / "Battery Benchmarks" / "1700000000.cv3i").string();
  EXPECT_EQ(path_at_start, path);
  std::shared_ptr<VXBatteryDocument> finished = started;
  EXPECT_EQ(finished->file_path(), path);
  EXPECT_TRUE(std::filesystem::exists(finished->data_file_path()));
  EXPECT_EQ(finished->created_at(), 1700000000.4);
  auto* document = static_cast<BatteryDocument*>(finished->document());
  ASSERT_TRUE(document);
  EXPECT_TRUE(document->results.empty());
  EXPECT_EQ(document->run_score, 0);
  EXPECT_EQ(operation->elapsed_string(), "00:00:00");
}

TEST(VXThermalOperationTest, RunsUntilCancelledAndCallsOnlyTheCompletion) {
  ScopedTempDir root("thermal-operation");
  ScopedEnvironment data_home("XDG_DATA_HOME", root.path().c_str());
  FakeEndurance run;
  FakeBattery battery;
  platform::OperationQueue queue(platform::OperationQueue::kSerial);
  auto operation = std::make_shared<VXThermalOperation>(fake_setup(&run, &battery));
  platform::EventLoop loop;
  app_test::RunEnding ending;
  ending.watch(*operation, loop);
  queue.add(operation);
  while (run.passes.load() < 120)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  loop.run_until_idle();
  EXPECT_EQ(ending.completions, 0);
  operation->cancel();
  queue.wait_until_all_finished();
  loop.run_until_idle();
  EXPECT_EQ(ending.completions, 1);
  auto* finished = static_cast<VXThermalDocument*>(ending.document.get());
  ASSERT_TRUE(finished && finished->document());
  EXPECT_GE(static_cast<ThermalDocument*>(finished->document())->results.size(), 1u);
  EXPECT_FALSE(finished->title());
  // Saved as a new pair once it ended.
  EXPECT_EQ(ending.outcome->kind(), RunOutcome::Kind::kSaved);
  EXPECT_EQ(finished->file_path(),
            (root.path() / "corvalane" / "Thermal Benchmarks" / "1700000000.cv3i").string());
  EXPECT_TRUE(std::filesystem::exists(finished->data_file_path()));
}

// A worker thread that cannot start fails both runs with the command's
// words and hands over no document (the run hung for ever before).
TEST(EnduranceOperationTest, AWorkerThatCannotStartFailsTheRun) {
  ScopedTempDir root("failed-runs");
  ScopedEnvironment data_home("XDG_DATA_HOME", root.path().c_str());
  FakeEndurance run;
  FakeBattery battery;
  EnduranceRunSetup setup = fake_setup(&run, &battery);
  setup.sources.make_load = app_test::load_whose_second_worker_cannot_start;

  platform::EventLoop loop;
  VXBatteryOperation battery_operation(setup);
  app_test::RunEnding battery_ending;
  battery_ending.watch(battery_operation, loop);
  battery_operation.start();
  VXThermalOperation thermal_operation(setup);
  app_test::RunEnding thermal_ending;
  thermal_ending.watch(thermal_operation, loop);
  thermal_operation.start();
  loop.run_until_idle();
  for (const app_test::RunEnding* ending : {&battery_ending, &thermal_ending}) {
    EXPECT_EQ(ending->completions, 1);
    EXPECT_EQ(ending->document, nullptr);
    EXPECT_EQ(ending->outcome->kind(), RunOutcome::Kind::kFailed);
    EXPECT_EQ(ending->outcome->failure(), app_test::kSecondWorkerCannotStart);
  }
  // The thermal run saved nothing; the battery run keeps only the pair its
  // start claimed, without a report.
  EXPECT_FALSE(std::filesystem::exists(root.path() / "corvalane" / "Thermal Benchmarks"));
  std::unique_ptr<VXBatteryDocument> claimed = VXBatteryDocument::from_file(
      (root.path() / "corvalane" / "Battery Benchmarks" / "1700000000.cv3i").string());
  std::string error;
  ASSERT_TRUE(claimed->read(&error)) << error;
  ASSERT_NE(claimed->document(), nullptr);
  EXPECT_TRUE(static_cast<BatteryDocument*>(claimed->document())->results.empty());
}

// The battery screen's saves while a run grows go through the store's
// growing result: each snapshot is taken at the call, on the run's thread.
TEST(EnduranceEnvironmentTest, TheScreensTimerRunsOnTheRunsClock) {
  // With the faster clock of the test seam, the elapsed time the screen shows
  // and the run time the driver saves come from one clock. The two spans are
  // read around one real pause, so they match up to the moments between the
  // readings; a timer left on real time would read a hundredth.
  platform::Seams seams;
  seams.endurance_scale = "100";
  platform::EventLoop loop;
  platform::MemoryPreferences defaults;
  EnduranceEnvironment environment(loop, defaults, seams);
  const EnduranceRunSetup setup = environment.run_setup();
  const uint64_t run_from = setup.sources.clock();
  const double screen_from = setup.clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const double screen_span = setup.clock() - screen_from;
  const double run_span = endurance::seconds_between(run_from, setup.sources.clock());
  EXPECT_GE(run_span, 5.0);
  EXPECT_GT(screen_span, run_span * 0.5);
  EXPECT_LT(screen_span, run_span * 2.0);
}

TEST(GrowingBatteryResultTest, WritesTheSnapshotTakenAtTheCall) {
  ScopedTempDir folder("save-queue");
  std::string path = folder.path().string() + "/1700000000.cv3i";
  std::unique_ptr<VXBatteryDocument> owned = VXBatteryDocument::from_file(path);
  VXBatteryDocument& result = *owned;
  result.set_created_at(1700000000.0);
  RefPtr<Document> document = adopt_ref(Document::create_by_type(kBatteryDocument));
  auto* battery = static_cast<BatteryDocument*>(document.get());
  result.set_document(document.get());
  GrowingResult saves(result.store(), result.result_name(), result.record());
  battery->iterations = 1;
  saves.submit(result.file_data());
  battery->iterations = 2;
  saves.submit(result.file_data());
  // Changed after the last save: not in the file.
  battery->iterations = 3;
  saves.finish();
  EXPECT_EQ(saves.paths().record_path, path);

  std::unique_ptr<VXBatteryDocument> reread = VXBatteryDocument::from_file(path);
  std::string error;
  ASSERT_TRUE(reread->read(&error)) << error;
  EXPECT_EQ(reread->created_at(), 1700000000.0);
  EXPECT_EQ(reread->title(), std::nullopt);
  ASSERT_TRUE(reread->document());
  EXPECT_EQ(static_cast<BatteryDocument*>(reread->document())->iterations, 2);
  EXPECT_TRUE(reread->document()->genuine());
}

}  // namespace
}  // namespace app
