/*
 * These tests check the platform clock: monotonic_ticks never decreases over 1000 reads, its
 * timebase is 1/1 so ticks need no scaling, and wall_clock_seconds is above a fixed lower bound.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(ClockTest, MonotonicTicksNeverGoBack) {
  uint64_t previous = platform::monotonic_ticks();
  for (int i = 0; i < 1000; ++i) {
    uint64_t now = platform::monotonic_ticks();
    ASSERT_GE(now, previous);
    previous = now;
  }
  EXPECT_EQ(platform::monotonic_timebase().numer, 1u);
  EXPECT_EQ(platform::monotonic_timebase().denom, 1u);
}

TEST(ClockTest, WallClockIsAfter2020) {
  EXPECT_GT(platform::wall_clock_seconds(), 1577836800);
}
