#include "base/mersenne_twister.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

// The generator is process-wide and only a fresh process starts it from the
// default seed, so each check re-runs the test binary in a child process
// (the threadsafe death-test style re-executes instead of forking).
class MersenneTwisterTest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

[[noreturn]] void draw_first_outputs() {
  // std::mt19937 with its default seed is an independent implementation of
  // the same reference generator.
  std::mt19937 reference;
  unsigned long first = 0;
  unsigned long last = 0;
  int mismatches = 0;
  for (int i = 1; i <= 10000; ++i) {
    unsigned long value = genrand_int32();
    if (value != reference())
      ++mismatches;
    if (i == 1)
      first = value;
    if (i == 10000)
      last = value;
  }
  std::fprintf(stderr, "first=%lu 10000th=%lu mismatches=%d\n", first, last, mismatches);
  std::exit(0);
}

TEST_F(MersenneTwisterTest, FirstOutputsOfAProcess) {
  EXPECT_EXIT(draw_first_outputs(), testing::ExitedWithCode(0),
              "first=3499211612 10000th=4123659995 mismatches=0");
}

[[noreturn]] void draw_first_real() {
  double value = genrand_real1();
  std::exit(value == 3499211612.0 / 4294967295.0 ? 0 : 1);
}

TEST_F(MersenneTwisterTest, FirstRealOfAProcess) {
  EXPECT_EXIT(draw_first_real(), testing::ExitedWithCode(0), "");
}

}  // namespace
