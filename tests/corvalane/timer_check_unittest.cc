/*
 * Tests check_timers, which compares a timer reading with a wall-clock reading, and
 * format_timer_number, which prints a value with three significant digits. The first test runs a
 * table of readings through check_timers and checks the tolerance, the absolute difference and the
 * pass verdict for each. The second switches LC_NUMERIC to a decimal-comma locale when one is
 * installed and still expects a decimal point in the text.
 */
#include "corvalane/timer_check.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

// In these rows the tolerance is max(1, 0.01 × wall). With wall 500 it is 5, so 505.0 (difference
// 5) passes and 505.5 fails. Wall 0 and the negative wall both fall to the 1-second floor, and 60
// against -3540 differs by 3600, far beyond it.
TEST(TimerCheckTest, ToleranceIsOnePercentOfWallButAtLeastOneSecond) {
  struct Case {
    double timer, wall, tolerance;
    bool passed;
  } const cases[] = {
      {100.0, 100.0, 1.0, true},
      {101.0, 100.0, 1.0, true},  // equal to the tolerance passes
      {99.0, 100.0, 1.0, true},
      {101.5, 100.0, 1.0, false},
      {98.9, 100.0, 1.0, false},
      {505.0, 500.0, 5.0, true},
      {505.5, 500.0, 5.0, false},
      {0.4, 0.0, 1.0, true},
      {1.0, 0.0, 1.0, true},
      {1.2, 0.0, 1.0, false},
      // A wall clock set back during the run.
      {60.0, -3540.0, 1.0, false},
  };
  for (const Case& c : cases) {
    const TimerCheck check = check_timers(c.timer, c.wall);
    EXPECT_DOUBLE_EQ(check.tolerance, c.tolerance) << "timer " << c.timer << " wall " << c.wall;
    EXPECT_DOUBLE_EQ(check.difference, std::fabs(c.timer - c.wall)) << "timer " << c.timer;
    EXPECT_EQ(check.passed(), c.passed) << "timer " << c.timer << " wall " << c.wall;
  }
}

TEST(TimerCheckTest, NumbersHaveThreeSignificantDigitsWhateverTheLocale) {
  struct Case {
    double value;
    const char* text;
  } const cases[] = {
      {2.345, "2.35"}, {1234.0, "1.23e+03"}, {100.0, "100"}, {0.5, "0.5"}, {0.0, "0"}, {1.0, "1"},
  };
  // A locale with a decimal comma must not reach the text.
  const bool have_comma_locale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  for (const Case& c : cases)
    EXPECT_EQ(format_timer_number(c.value), c.text) << c.value;
  // The C numeric locale is restored only when the switch took effect, so later tests in the
  // process format with a point.
  if (have_comma_locale)
    std::setlocale(LC_NUMERIC, "C");
}
