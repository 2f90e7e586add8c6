/*
 * Checks the app's look and helpers: the palette against the CSS variables in the page's style
 * sheet, the result date formatter under a fixed time zone and its one instance per thread, block
 * timers on a manual clock, localized formatting and key lookup, and that each image name the
 * theme and screens use has an SVG in the asset archive. The timer test moves time only through
 * the manual clock and run_until_idle, so it never waits in real time. The date test changes the
 * process's TZ and puts it back afterwards.
 */
#include "app/theme.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/localization.h"
#include <string>
#include <vector>

namespace app {
namespace {

TEST(ThemeTest, PaletteMatchesThePageStyleSheet) {
  // The page draws with CSS variables; they must carry the same colours.
  std::ifstream in(std::string(CORVALANE_SOURCE_DIR) + "/assets/web/app.css");
  // If the style sheet cannot be opened, css stays empty and every row below fails, each naming
  // its own expected line.
  std::stringstream css;
  css << in.rdbuf();
  const struct {
    const char* variable;
    Color color;
  } rows[] = {
      {"--vx-navigation-light-blue", theme::vx_navigationLightBlueColor()},
      {"--vx-dark-text", theme::vx_darkTextColor()},
      {"--vx-header-grey-background", theme::vx_headerGreyBackgroundColor()},
      {"--vx-header-grey-text", theme::vx_headerGreyTextColor()},
      {"--vx-segmented-control-text-normal", theme::vx_segmentedControlTextColorNormal()},
      {"--vx-segmented-control-text-selected", theme::vx_segmentedControlTextColorSelected()},
      {"--vx-navigation-bar-text", theme::vx_navigationBarTextColor()},
      {"--vx-cell-selected-background", theme::vx_cellSelectedBackgroundColor()},
      {"--vx-navigation-settings-white", theme::vx_navigationSettingsWhiteColor()},
  };
  for (const auto& row : rows) {
    // The match is exact text, so the sheet must write each variable as name, colon, one space,
    // the colour as theme::css formats it, and a semicolon.
    const std::string line = std::string(row.variable) + ": " + theme::css(row.color) + ";";
    EXPECT_NE(css.str().find(line), std::string::npos) << line;
  }
  // Pinning three colours to their RGB values means a palette change fails here as well as against
  // the sheet.
  EXPECT_EQ(theme::vx_navigationLightBlueColor(), (Color{25, 146, 208}));
  EXPECT_EQ(theme::vx_cellSelectedBackgroundColor(), (Color{217, 236, 245}));
  EXPECT_EQ(theme::vx_headerGreyBackgroundColor(), (Color{194, 194, 194}));
}

TEST(ThemeTest, DateFormatterWritesTheResultPattern) {
  const char* old = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer getenv returned.
  const std::string saved = old != nullptr ? old : "";
  setenv("TZ", "UTC", 1);
  // tzset makes the C library re-read TZ; without it, local time could still use the zone it read
  // earlier.
  tzset();
  // 5 March 2015 09:07:30 UTC.
  EXPECT_EQ(DateFormatter::vx_previousBenchmarkDateFormatter().string_from_date(1425546450.0),
            "5 Mar 2015 09:07");
  EXPECT_EQ(DateFormatter::vx_previousBenchmarkDateFormatter().string_from_date(1449997200.0),
            "13 Dec 2015 09:00");
  // Restores TZ as it was, unset if it had no value, so later tests see the process's own zone.
  if (old != nullptr)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST(ThemeTest, OneDateFormatterPerThread) {
  DateFormatter* here = &DateFormatter::vx_previousBenchmarkDateFormatter();
  EXPECT_EQ(here, &DateFormatter::vx_previousBenchmarkDateFormatter());
  DateFormatter* there = nullptr;
  // The other thread asks once and is joined before the comparison, so there is set by then; a
  // different address shows each thread gets its own formatter.
  std::thread([&] { there = &DateFormatter::vx_previousBenchmarkDateFormatter(); }).join();
  EXPECT_NE(here, there);
}

TEST(ThemeTest, BlockTimers) {
  auto clock = std::make_shared<platform::ManualClock>();
  platform::EventLoop loop(clock);
  int once = 0;
  int repeating = 0;
  int never = 0;
  // Twenty steps of 0.2 s reach 4 s of clock time, so the 2 s one-shot timer fires once and the
  // 0.2 s repeating timer fires on each of the 20 steps.
  platform::ScopedTimer one = vx_scheduledTimerWithTimeInterval(loop, 2.0, false, [&] { ++once; });
  platform::ScopedTimer many =
      vx_scheduledTimerWithTimeInterval(loop, 0.2, true, [&] { ++repeating; });
  platform::ScopedTimer cancelled =
      vx_scheduledTimerWithTimeInterval(loop, 0.2, true, [&] { ++never; });
  // Invalidated before the loop ever runs, so its block never fires.
  cancelled.invalidate();
  for (int i = 0; i < 20; ++i) {
    clock->advance(0.2);
    loop.run_until_idle();
  }
  EXPECT_EQ(once, 1);
  EXPECT_EQ(repeating, 20);
  EXPECT_EQ(never, 0);
}

TEST(LocalizationTest, FormatsAndKeys) {
  EXPECT_EQ(format_localized("Running %1$@", {"Dijkstra"}), "Running Dijkstra");
  // %2$@ takes the second argument and %1$@ the first; the bare %@ then takes the next one in
  // order from the start, giving "a", and %% writes one percent sign.
  EXPECT_EQ(format_localized("%2$@ then %1$@, %@%%", {"a", "b"}), "b then a, a%");
  // A placeholder with no argument left becomes empty text.
  EXPECT_EQ(format_localized("%@ and %@", {"only"}), "only and ");
  // Keys are their English text; a key without an entry shows as itself.
  EXPECT_EQ(localized_string("Run Processor Benchmark"), "Run Processor Benchmark");
  EXPECT_EQ(localized_string("No such key here"), "No such key here");
  EXPECT_EQ(string_for_key("app_name"), "Corvalane");
  // Unlike localized_string, a missing key here gives empty text rather than the key itself.
  EXPECT_EQ(string_for_key("no.such.key.here"), "");
}

}  // namespace
}  // namespace app

#include "base/asset_manager.h"
#include "app/app_delegate.h"

namespace app {
namespace {

TEST(ImagesTest, EveryNamedImageIsInTheArchive) {
  std::vector<std::string> names = {
      // the theme
      "whiteNavBariOS7", "segmentedControl-background", "segmentedControl-backgroundSelected",
      "segmentedControl-divider-noneSelected", "segmentedControl-divider-leftSelected",
      "segmentedControl-divider-rightSelected", "progressBarProgress", "progressBarTrack",
      // the menu, its cells and the history
      "processorIconSmall", "batteryIconSmall", "folderIconSmall", "chevron",
      "processorArchiveIcon", "batteryArchiveIcon",
      // the run screens
      "processorIcon"};
  // Levels 0 to 100 in steps of 10 add eleven names, batteryIcon0 up to batteryIcon100.
  for (int level = 0; level <= 100; level += 10)
    names.push_back("batteryIcon" + std::to_string(level));
  EXPECT_EQ(CorvalaneAppDelegate::apply_appearance(), std::vector<std::string>());
  for (const std::string& name : names) {
    const std::string path = "web/images/" + name + ".svg";
    EXPECT_TRUE(AssetManager::file_exists(path)) << path;
  }
}

}  // namespace
}  // namespace app
