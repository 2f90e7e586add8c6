/*
 * Tests VXBatteryViewController against a FakeBattery polled by a BatteryMonitor, on a loop driven
 * by a ManualClock. FakeEndurance supplies a fake run clock and load, so runs move quickly. The
 * fixture points XDG_DATA_HOME at a temporary root and creates the "Battery Benchmarks" folder
 * where results land. make_screen wires in a factory that builds one VXBatteryOperation per start,
 * and a completion handler that records what is handed back. Battery changes poll the monitor at
 * once, so the screen reacts before the call returns. Run reports and completions arrive by post,
 * so tests wait for them with pump_until.
 */
#include "app/controllers/battery_view_controller.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/file_url.h"
#include "app_test_util.h"
#include "platform/preferences.h"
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

class BatteryViewControllerTest : public testing::Test {
 protected:
  // The initializer list relies on declaration order: loop_ takes clock_, and data_home_ and
  // folder_ read root_. monitor_'s reader uses battery_, which is constructed earlier.
  BatteryViewControllerTest()
      : clock_(std::make_shared<platform::ManualClock>(1000.0)),
        loop_(clock_),
        root_("battery-screen"),
        data_home_("XDG_DATA_HOME", root_.path().c_str()),
        folder_(root_.path() / "corvalane" / "Battery Benchmarks"),
        monitor_(loop_, [this] { return battery_.read(); }) {
    // Created up front so a run's save has a folder to write into.
    std::filesystem::create_directories(folder_);
  }

  std::unique_ptr<VXBatteryViewController> make_screen() {
    // The factory runs once per start. Each operation gets fresh sources bound to the same
    // FakeEndurance and FakeBattery, so run_.passes accumulates across runs in a test.
    auto screen = std::make_unique<VXBatteryViewController>(loop_, monitor_, defaults_, [this] {
      EnduranceRunSetup setup;
      setup.sources = run_.sources(&battery_);
      // Swaps in the real two-worker load whose second worker fails to start, so the run fails
      // with that error.
      if (load_cannot_start_)
        setup.sources.make_load = app_test::load_whose_second_worker_cannot_start;
      setup.clock = [this] { return clock_->now(); };
      // A fixed wall clock makes the result's name predictable: 1700000000.4 names the file
      // "1700000000.cv3i".
      setup.wall_clock = [] { return 1700000000.4; };
      ++operations_made_;
      return std::make_shared<VXBatteryOperation>(setup);
    });
    // The error text is ignored. completions_ counts every end, and result_ keeps the latest
    // document, which may be null.
    screen->set_completion_handler(
        [this](std::shared_ptr<VXDocument> document, const std::string&) {
          completions_ += 1;
          result_ = std::move(document);
        });
    return screen;
  }

  // Polling straight away delivers the reading to the screen synchronously, without running the
  // loop.
  void set_battery(BatteryState state, int32_t level) {
    battery_.set(state, level);
    monitor_.poll();
  }

  std::shared_ptr<platform::ManualClock> clock_;
  platform::EventLoop loop_;
  ScopedTempDir root_;
  ScopedEnvironment data_home_;
  std::filesystem::path folder_;
  FakeBattery battery_;
  FakeEndurance run_;
  BatteryMonitor monitor_;
  platform::MemoryPreferences defaults_;
  bool load_cannot_start_ = false;
  int operations_made_ = 0;
  int completions_ = 0;
  std::shared_ptr<VXDocument> result_;
};

// A fresh screen is made for each case after the battery is set, so its advice comes from the
// reading it sees on appearing. State 0 is the preflight.
TEST_F(BatteryViewControllerTest, PreflightAdviceByBatteryState) {
  struct Case {
    BatteryState state;
    const char* advice;
  } cases[] = {
      {BatteryState::kUnknown,
       "Battery status unknown! Wait for battery to charge, unplug device and start the test"},
      {BatteryState::kUnplugged, "Plug device in and charge to 100%"},
      {BatteryState::kCharging, "Wait for battery to reach 100%"},
      {BatteryState::kFull, "Unplug device to start test!"},
  };
  for (const Case& c : cases) {
    set_battery(c.state, 50);
    auto screen = make_screen();
    screen->did_appear();
    EXPECT_EQ(screen->state(), 0) << c.advice;
    ASSERT_TRUE(screen->advice().has_value()) << c.advice;
    EXPECT_EQ(*screen->advice(), c.advice);
    EXPECT_FALSE(screen->running()) << c.advice;
    EXPECT_FALSE(screen->alert()) << c.advice;
  }
  // The advice follows the battery while the screen is open; charging with
  // no run in hand changes only the advice.
  set_battery(BatteryState::kUnplugged, 50);
  auto screen = make_screen();
  screen->did_appear();
  set_battery(BatteryState::kCharging, 51);
  EXPECT_EQ(*screen->advice(), "Wait for battery to reach 100%");
  EXPECT_FALSE(screen->alert());
  set_battery(BatteryState::kFull, 100);
  EXPECT_EQ(*screen->advice(), "Unplug device to start test!");
  EXPECT_EQ(operations_made_, 0);
}

TEST_F(BatteryViewControllerTest, IconRoundsToTenths) {
  // Levels round to the nearest tenth with halves going up: 94 gives 90, 95 gives 100 and 5 gives
  // 10.
  set_battery(BatteryState::kFull, 94);
  auto screen = make_screen();
  screen->did_appear();
  EXPECT_EQ(screen->icon_level(), 90);
  EXPECT_EQ(screen->icon_name(), "batteryIcon90");
  int changes = 0;
  // The counter is set after the first reading, so it counts only redraws caused by later changes.
  screen->set_change_handler([&] { ++changes; });
  set_battery(BatteryState::kFull, 91);  // the same tenth: nothing to redraw
  EXPECT_EQ(changes, 0);
  set_battery(BatteryState::kFull, 95);
  EXPECT_EQ(screen->icon_level(), 100);
  EXPECT_EQ(changes, 1);
  set_battery(BatteryState::kFull, 5);
  EXPECT_EQ(screen->icon_name(), "batteryIcon10");
  // A negative level leaves no icon name.
  set_battery(BatteryState::kFull, -1);  // unknown: no icon
  EXPECT_EQ(screen->icon_level(), -100);
  EXPECT_EQ(screen->icon_name(), "");
}

TEST_F(BatteryViewControllerTest, AutoStartsOnFullToUnpluggedOnly) {
  // Already unplugged when the screen opens: no start.
  set_battery(BatteryState::kUnplugged, 90);
  {
    auto screen = make_screen();
    screen->did_appear();
    set_battery(BatteryState::kUnknown, 90);
    set_battery(BatteryState::kUnplugged, 90);
    EXPECT_FALSE(screen->running());
  }
  set_battery(BatteryState::kFull, 100);
  auto screen = make_screen();
  screen->did_appear();
  // Dimming is chosen before the start, so the run takes it on when it begins.
  screen->set_dim_screen(true);
  set_battery(BatteryState::kUnplugged, 100);
  EXPECT_TRUE(screen->running());
  EXPECT_EQ(screen->state(), 1);
  EXPECT_TRUE(screen->keep_awake());
  EXPECT_TRUE(screen->screen_dimmed());
  // The auto-start keeps the advice and the remembered full state...
  EXPECT_EQ(*screen->advice(), "Unplug device to start test!");
  EXPECT_EQ(screen->remembered_state(), DeviceBatteryState::kFull);
  // ...so another unplugged report could start a second run; it does not.
  set_battery(BatteryState::kUnknown, 100);
  set_battery(BatteryState::kUnplugged, 100);
  // A tap on start while running also leaves the count at one.
  screen->handle_start_tapped();
  EXPECT_EQ(operations_made_, 1);

  // The start handler keeps the result's URL for a recovery.
  ASSERT_TRUE(
      pump_until(loop_, [&] { return defaults_.string_for_key(kBatteryPathKey).has_value(); }));
  // The URL names the folder plus the wall-clock seconds.
  EXPECT_EQ(*defaults_.string_for_key(kBatteryPathKey),
            file_url_from_path(folder_.string() + "/1700000000.cv3i"));

  // A cancelled run still hands back its document, clears keep-awake and dimming, and removes the
  // saved path.
  screen->handle_cancel_benchmark_tapped();
  ASSERT_TRUE(pump_until(loop_, [&] { return completions_ == 1; }));
  ASSERT_TRUE(result_);
  EXPECT_EQ(result_->file_path(), folder_.string() + "/1700000000.cv3i");
  EXPECT_FALSE(screen->running());
  EXPECT_FALSE(screen->keep_awake());
  EXPECT_FALSE(screen->screen_dimmed());
  EXPECT_FALSE(defaults_.json_for_key(kBatteryPathKey));
}

TEST_F(BatteryViewControllerTest, ChargingStopsTheRunWithAnAlertOnce) {
  set_battery(BatteryState::kFull, 100);
  auto screen = make_screen();
  screen->did_appear();
  set_battery(BatteryState::kUnplugged, 99);
  ASSERT_TRUE(screen->running());
  // Let two reports through; each saves the result's two files.
  ASSERT_TRUE(pump_until(loop_, [&] { return run_.passes.load() > 420; }));

  // The alert appears synchronously with the poll, while the run's end still arrives through the
  // loop.
  set_battery(BatteryState::kCharging, 99);
  ASSERT_TRUE(screen->alert());
  EXPECT_EQ(screen->alert()->title, "Battery Charging");
  EXPECT_EQ(screen->alert()->message, "The test is stopping because the battery is charging");
  EXPECT_EQ(screen->alert()->button, "Okay");
  ASSERT_TRUE(pump_until(loop_, [&] { return completions_ == 1; }));
  ASSERT_TRUE(result_ && result_->document());
  // The run is a battery run, so its document is a BatteryDocument. The two reports let through
  // leave at least two results.
  auto* battery_document = static_cast<BatteryDocument*>(result_->document());
  EXPECT_GE(battery_document->results.size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(result_->data_file_path()));
  EXPECT_TRUE(std::filesystem::exists(result_->file_path()));

  // The finished run is let go: a later charging report stops nothing and
  // shows no second alert.
  screen->dismiss_alert();
  set_battery(BatteryState::kUnplugged, 98);
  set_battery(BatteryState::kCharging, 98);
  EXPECT_FALSE(screen->alert());
  EXPECT_EQ(completions_, 1);
}

TEST_F(BatteryViewControllerTest, ElapsedTimeAndChargeTickEverySecond) {
  set_battery(BatteryState::kUnplugged, 57);
  auto screen = make_screen();
  screen->did_appear();
  screen->handle_start_tapped();
  ASSERT_TRUE(pump_until(loop_, [&] { return run_.passes.load() > 0; }));
  // The labels tick on a one-second timer on the manual clock, so each advance followed by running
  // the loop fires it.
  clock_->advance(1.0);
  loop_.run_until_idle();
  EXPECT_EQ(screen->charge_text(), "57%");
  clock_->advance(2.0);
  loop_.run_until_idle();
  // 1 s plus 2 s gives "00:00:03".
  EXPECT_EQ(screen->timer_text(), "00:00:03");
  // An unknown level shows as "-".
  set_battery(BatteryState::kUnplugged, -1);
  clock_->advance(1.0);
  loop_.run_until_idle();
  EXPECT_EQ(screen->charge_text(), "-");
  // Cancelled at 4 s on the manual clock, the value the frozen timer keeps below.
  screen->handle_cancel_benchmark_tapped();
  ASSERT_TRUE(pump_until(loop_, [&] { return completions_ == 1; }));
  // Frozen once the run is over.
  clock_->advance(5.0);
  loop_.run_until_idle();
  EXPECT_EQ(screen->timer_text(), "00:00:04");
}

TEST_F(BatteryViewControllerTest, LeavingThePreflightHandsBackNothing) {
  auto screen = make_screen();
  screen->did_appear();
  // A non-null value is placed first so that the null handed back is visible.
  result_ = std::make_shared<VXBatteryDocument>(1.0);
  screen->handle_cancel_preflight_tapped();
  EXPECT_EQ(completions_, 1);
  EXPECT_FALSE(result_);
}

TEST_F(BatteryViewControllerTest, ClosingTheScreenDuringARunEndsIt) {
  set_battery(BatteryState::kUnplugged, 80);
  auto screen = make_screen();
  screen->did_appear();
  screen->handle_start_tapped();
  ASSERT_TRUE(pump_until(loop_, [&] { return run_.passes.load() > 0; }));
  screen.reset();  // cancels and waits for the run
  // Posts left by the run are flushed, yet no completion reaches the handler because the screen is
  // gone.
  loop_.run_until_idle();
  EXPECT_EQ(completions_, 0);
}

// A run whose load cannot start ends with an alert in the command's words,
// hands over nothing and forgets the result's place.
TEST_F(BatteryViewControllerTest, AFailedRunShowsItsErrorInAnAlert) {
  load_cannot_start_ = true;
  auto screen = make_screen();
  screen->did_appear();
  screen->handle_start_tapped();
  // The load fails as the run starts, so the run ends without further passes.
  ASSERT_TRUE(pump_until(loop_, [&] { return completions_ == 1; }));
  EXPECT_FALSE(result_);
  ASSERT_TRUE(screen->alert());
  EXPECT_EQ(screen->alert()->title, "Battery Benchmark");
  EXPECT_EQ(screen->alert()->message, app_test::kSecondWorkerCannotStart);
  EXPECT_FALSE(screen->running());
  // The saved path is cleared, so no recovery will look for this result.
  EXPECT_FALSE(defaults_.string_for_key(kBatteryPathKey));
}

}  // namespace
}  // namespace app
