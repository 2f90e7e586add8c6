/*
 * Compares the two timings of a benchmark run and formats numbers for the error text without
 * depending on the locale.
 */
#include "corvalane/timer_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>

TimerCheck check_timers(double timer, double wall) {
  TimerCheck check;
  check.timer = timer;
  check.wall = wall;
  check.difference = std::fabs(timer - wall);
  // Example: timer 100.4 against wall 100 differs by 0.4, under the 1.0 tolerance, so the check
  // passes.
  check.tolerance = std::max(0.01 * wall, 1.0);
  return check;
}

std::string format_timer_number(double value) {
  // to_chars is printf's %.3g without the locale's decimal point.
  char text[64];
  const auto written =
      std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 3);
  return std::string(text, written.ptr);
}
