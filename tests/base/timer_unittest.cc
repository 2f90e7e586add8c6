/*
 * Tests the elapsed-time timers against the platform's monotonic and wall clocks. Timer's start,
 * stop, reset and elapsed are driven through the public calls wherever the clock can produce the
 * state, and through TimerTestPeer when a test needs a start after its stop or a NaN stop.
 * elapsed_string is checked both as a static formatter of a seconds value and through a timer.
 * Timer stops the process on a negative or NaN elapsed, while SystemTimer, counted in whole
 * wall-clock seconds, returns such a difference as it is.
 */
#include "base/timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/system_timer.h"
#include "platform/clock.h"

// Reaches the fields a test has to set up directly: the states the clock
// itself never produces.
class TimerTestPeer {
 public:
  static bool running(const Timer& timer) { return timer.running_; }
  static void set(Timer& timer, double start, double stop, bool running) {
    timer.start_ = start;
    timer.stop_ = stop;
    timer.running_ = running;
  }
};

class SystemTimerTestPeer {
 public:
  static void set(SystemTimer& timer, double start, double stop, bool running) {
    timer.start_ = start;
    timer.stop_ = stop;
    timer.running_ = running;
  }
};

namespace {

double monotonic_seconds() {
  platform::Timebase base = platform::monotonic_timebase();
  // Ticks times numer over denom gives nanoseconds, and 1e-9 turns them into seconds, so the
  // result can bracket the timer's own readings.
  return static_cast<double>(platform::monotonic_ticks()) * base.numer / base.denom * 1e-9;
}

TEST(TimerTest, NewTimerIsIdleAtZero) {
  Timer timer;
  EXPECT_EQ(timer.elapsed(), 0.0);
  EXPECT_FALSE(TimerTestPeer::running(timer));
  EXPECT_EQ(timer.elapsed_string(), "00:00:00");
}

// With start_ still 0, elapsed is the stop reading minus zero, so it must fall between the clock
// readings taken just before and just after stop().
TEST(TimerTest, StopWithoutStartMeasuresFromClockOrigin) {
  Timer timer;
  double before = monotonic_seconds();
  timer.stop();
  double after = monotonic_seconds();
  EXPECT_GE(timer.elapsed(), before);
  EXPECT_LE(timer.elapsed(), after);
}

TEST(TimerTest, RestartCountsFromTheLatestStart) {
  Timer timer;
  timer.start();
  double first = timer.start_time();
  timer.stop();
  EXPECT_FALSE(TimerTestPeer::running(timer));
  double stopped = timer.elapsed();
  EXPECT_GE(stopped, 0.0);
  EXPECT_EQ(timer.elapsed(), stopped) << "an idle timer's elapsed is fixed";

  timer.start();
  EXPECT_TRUE(TimerTestPeer::running(timer));
  EXPECT_GE(timer.start_time(), first);
  double before = monotonic_seconds();
  double running = timer.elapsed();
  double after = monotonic_seconds();
  EXPECT_GE(running, 0.0);
  EXPECT_LE(running, after - timer.start_time());
  // The 1e-6 slack covers rounding between this test's own tick conversion and the timer's.
  EXPECT_GE(running + 1e-6, before - timer.start_time());
}

TEST(TimerTest, ResetClearsEverything) {
  Timer timer;
  timer.start();
  timer.reset();
  EXPECT_FALSE(TimerTestPeer::running(timer));
  EXPECT_EQ(timer.start_time(), 0.0);
  EXPECT_EQ(timer.elapsed(), 0.0);
}

// Seconds are floored, then split by 3600 and 60: 3661.5 floors to 3661, which is 1 h, 1 min and 1
// s. Saturation clamps 1e12 to 2147483647, which is 596523 h 14 min 7 s, and clamps -1e12 to
// -2147483648, one second further, hence the -8.
TEST(TimerTest, ElapsedStringTable) {
  struct Row {
    double seconds;
    const char* text;
  } rows[] = {
      {0.0, "00:00:00"},
      {59.999, "00:00:59"},
      {60.0, "00:01:00"},
      {3661.5, "01:01:01"},
      {86399.0, "23:59:59"},
      {360000.0, "100:00:00"},
      // Negative values floor, then divide truncating toward zero.
      {-1.5, "00:00:-2"},
      {-3601.0, "-1:00:-1"},
      // Saturated to the 32-bit range.
      {1e12, "596523:14:07"},
      {-1e12, "-596523:-14:-8"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Timer::elapsed_string(row.seconds), row.text) << "seconds: " << row.seconds;
  }
}

TEST(TimerTest, ElapsedStringOfTimerUsesItsElapsed) {
  Timer timer;
  // A start of 100 and a stop of 3761.9 give 3661.9 s, which formats as 01:01:01.
  TimerTestPeer::set(timer, 100.0, 3761.9, false);
  EXPECT_EQ(timer.elapsed_string(), "01:01:01");
}

TEST(TimerDeathTest, NegativeElapsedStops) {
  Timer timer;
  TimerTestPeer::set(timer, 2.0, 1.0, false);
  // The pattern matches the failed check's text, then the function and the source file in the
  // death message. elapsed_string dies the same way because it reads elapsed.
  EXPECT_DEATH(timer.elapsed(), "result >= 0.0.*elapsed.*src/base/timer.cc");
  EXPECT_DEATH(timer.elapsed_string(), "result >= 0.0.*elapsed.*src/base/timer.cc");
}

TEST(TimerDeathTest, NanElapsedStops) {
  Timer timer;
  TimerTestPeer::set(timer, 0.0, std::numeric_limits<double>::quiet_NaN(), false);
  EXPECT_DEATH(timer.elapsed(), "result >= 0.0");
}

TEST(SystemTimerTest, WholeSecondsAndNotNegative) {
  SystemTimer timer;
  EXPECT_EQ(timer.elapsed(), 0.0);
  timer.start();
  timer.stop();
  double elapsed = timer.elapsed();
  EXPECT_GE(elapsed, 0.0);
  EXPECT_EQ(elapsed, std::floor(elapsed));
  timer.start();
  elapsed = timer.elapsed();
  EXPECT_GE(elapsed, 0.0);
  EXPECT_EQ(elapsed, std::floor(elapsed));
}

// Unlike Timer, SystemTimer checks no sign: a stop of 40 after a start of 100 reads as -60, and a
// running timer whose start is ahead of the clock reads below zero.
TEST(SystemTimerTest, ClockSetBackGivesNegativeDifferenceWithoutStopping) {
  SystemTimer timer;
  double now = static_cast<double>(platform::wall_clock_seconds());
  // Started an hour "in the future": the clock has since been set back.
  SystemTimerTestPeer::set(timer, now + 3600.0, 0.0, true);
  EXPECT_LT(timer.elapsed(), 0.0);
  SystemTimerTestPeer::set(timer, 100.0, 40.0, false);
  EXPECT_EQ(timer.elapsed(), -60.0);
}

}  // namespace
