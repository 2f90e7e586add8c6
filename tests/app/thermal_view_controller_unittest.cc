/*
 * Drives the thermal benchmark screen on a manual clock and an event loop, with a fake battery and
 * a fake endurance load in place of the device. The fixture points XDG_DATA_HOME at a temporary
 * folder, so a finished run's files land in folder_. make_screen builds the screen with a factory
 * that gives each run the fakes, the manual clock and a fixed wall-clock time, and records what
 * the completion handler receives. Tests move time with clock_->advance followed by
 * run_until_idle, and wait on the fake load's progress with pump_until.
 */
#include "app/controllers/thermal_view_controller.h"

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app_test_util.h"
#include "support/scoped_environment.h"
#include "support/scoped_temp_dir.h"

namespace app {
namespace {

using test::ScopedEnvironment;
using test::ScopedTempDir;

using app_test::FakeBattery;
using app_test::FakeEndurance;
using app_test::pump_until;
using platform::BatteryState;

class ThermalViewControllerTest : public testing::Test {
 protected:
  // Members start in declaration order, which this list relies on: root_ exists before data_home_
  // and folder_ read its path, and clock_ before loop_; the manual clock starts at 50 s.
  ThermalViewControllerTest()
      : clock_(std::make_shared<platform::ManualClock>(50.0)),
        loop_(clock_),
        root_("thermal-screen"),
        data_home_("XDG_DATA_HOME", root_.path().c_str()),
        folder_(root_.path() / "corvalane" / "Thermal Benchmarks"),
        monitor_(loop_, [this] { return battery_.read(); }) {}

  std::unique_ptr<VXThermalViewController> make_screen() {
    // The factory runs once for each run the screen starts, so each run gets a new operation over
    // the same fakes.
    auto screen = std::make_unique<VXThermalViewController>(loop_, monitor_, [this] {
      EnduranceRunSetup setup;
      setup.sources = run_.sources(&battery_);
      setup.clock = [this] { return clock_->now(); };
      // A fixed wall-clock time of 1700000000.6 s rounds to 1700000001, the file name the first
      // test expects.
      setup.wall_clock = [] { return 1700000000.6; };
      return std::make_shared<VXThermalOperation>(setup);
    });
    screen->set_completion_handler(
        [this](std::shared_ptr<VXDocument> document, const std::string&) {
          // Counting calls lets the tests check the handler runs exactly once per run.
          completions_ += 1;
          result_ = std::move(document);
        });
    return screen;
  }

  std::shared_ptr<platform::ManualClock> clock_;
  platform::EventLoop loop_;
  ScopedTempDir root_;
  ScopedEnvironment data_home_;
  std::filesystem::path folder_;
  FakeBattery battery_;
  FakeEndurance run_;
  BatteryMonitor monitor_;
  int completions_ = 0;
  std::shared_ptr<VXDocument> result_;
};

TEST_F(ThermalViewControllerTest, StartsOnLoadAndShowsTimeAndBatteryFiveTimesASecond) {
  battery_.set(BatteryState::kUnplugged, 57);
  // Polling before the screen exists gives the monitor a reading for the first battery text.
  monitor_.poll();
  auto screen = make_screen();
  screen->did_appear();
  EXPECT_EQ(screen->state(), 1);
  EXPECT_TRUE(screen->running());
  EXPECT_TRUE(screen->keep_awake());
  // Waits until the fake load has done at least one pass, so the run has really started before
  // time moves.
  ASSERT_TRUE(pump_until(loop_, [&] { return run_.passes.load() > 0; }));

  clock_->advance(0.2);
  loop_.run_until_idle();
  EXPECT_EQ(screen->timer_text(), "00:00:00");
  EXPECT_EQ(screen->battery_text(), "Battery level: 57%");
  // 61 more seconds show as 00:01:01: one minute and one second, in two-digit hours, minutes and
  // seconds.
  clock_->advance(61.0);
  loop_.run_until_idle();
  EXPECT_EQ(screen->timer_text(), "00:01:01");
  // An unknown battery reads "Battery level: -", not "-100%".
  battery_.set(BatteryState::kUnknown, -1);
  monitor_.poll();
  clock_->advance(0.2);
  loop_.run_until_idle();
  EXPECT_EQ(screen->battery_text(), "Battery level: -");
  // With the level unknown, progress reads zero.
  EXPECT_EQ(screen->progress(), 0.0f);

  // Two reports (every 5 s of the run's clock), then the cancel.
  ASSERT_TRUE(pump_until(loop_, [&] { return run_.passes.load() > 220; }));
  screen->handle_cancel_benchmark_tapped();
  ASSERT_TRUE(pump_until(loop_, [&] { return completions_ == 1; }));
  ASSERT_TRUE(result_ && result_->document());
  // The handed-over document holds the reports made before the cancel, at least the two waited for
  // above.
  EXPECT_GE(static_cast<ThermalDocument*>(result_->document())->results.size(), 2u);
  // The package file is named from the rounded wall-clock time and sits in the Thermal Benchmarks
  // results folder.
  EXPECT_EQ(result_->file_path(), folder_.string() + "/1700000001.cv3i");
  EXPECT_FALSE(screen->running());
  EXPECT_FALSE(screen->keep_awake());
}

// A run whose load cannot start ends with an alert in the command's words
// and hands over nothing.
TEST_F(ThermalViewControllerTest, AFailedRunShowsItsErrorInAnAlert) {
  auto screen = std::make_unique<VXThermalViewController>(loop_, monitor_, [this] {
    EnduranceRunSetup setup;
    setup.sources = run_.sources(&battery_);
    // Only the load factory differs from make_screen, so the second worker's start fails while the
    // rest of the run is set up as usual.
    setup.sources.make_load = app_test::load_whose_second_worker_cannot_start;
    setup.clock = [this] { return clock_->now(); };
    setup.wall_clock = [] { return 1700000000.6; };
    return std::make_shared<VXThermalOperation>(setup);
  });
  screen->set_completion_handler([this](std::shared_ptr<VXDocument> document, const std::string&) {
    completions_ += 1;
    result_ = std::move(document);
  });
  screen->did_appear();
  ASSERT_TRUE(pump_until(loop_, [&] { return completions_ == 1; }));
  // The handler still runs once, but with no document.
  EXPECT_FALSE(result_);
  ASSERT_TRUE(screen->alert());
  EXPECT_EQ(screen->alert()->title, "Thermal Benchmark");
  // The alert shows the failing command's own text unchanged.
  EXPECT_EQ(screen->alert()->message, app_test::kSecondWorkerCannotStart);
  EXPECT_EQ(screen->alert()->button, "Okay");
  EXPECT_FALSE(screen->running());
  EXPECT_FALSE(screen->keep_awake());
}

}  // namespace
}  // namespace app
