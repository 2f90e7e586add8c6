#include "base/math_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base/cpu_dispatch.h"

namespace {

TEST(MathUtilTest, DistanceKnownValues) {
  const float zero[3] = {0, 0, 0};
  const float p[3] = {3, 4, 0};
  const float q[3] = {-1, 0, -2};
  EXPECT_EQ(distance(zero, p, 3), 5.0f);
  EXPECT_EQ(distance(p, zero, 3), 5.0f);
  EXPECT_EQ(distance(p, q, 3), 6.0f);  // 16 + 16 + 4 = 36
  EXPECT_EQ(distance(p, p, 3), 0.0f);
  EXPECT_EQ(distance(p, q, 0), 0.0f);
  EXPECT_EQ(distance(nullptr, nullptr, 0), 0.0f);
}

// With differences in [1, 4) and at most 16 terms every partial sum of exact
// squares fits a double exactly, so rounding each partial sum once to float
// is exactly what a fused multiply-add does. That gives an independent
// reference for the fused result.
float fused_reference(const std::vector<float>& a, const std::vector<float>& b) {
  float sum = 0.0f;
  for (size_t i = 0; i < a.size(); ++i) {
    double d = static_cast<double>(a[i] - b[i]);
    sum = static_cast<float>(static_cast<double>(sum) + d * d);
  }
  return std::sqrt(sum);
}

float unfused(const std::vector<float>& a, const std::vector<float>& b) {
  float sum = 0.0f;
  for (size_t i = 0; i < a.size(); ++i) {
    float d = a[i] - b[i];
    float square = d * d;
    sum = sum + square;
  }
  return std::sqrt(sum);
}

TEST(MathUtilTest, DistanceFusesEachStep) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<float> offset(1.0f, 2.0f);
  std::uniform_real_distribution<float> base(-8.0f, 8.0f);
  int differs_from_unfused = 0;
  for (int round = 0; round < 2000; ++round) {
    size_t n = 1 + round % 16;
    std::vector<float> a(n), b(n);
    for (size_t i = 0; i < n; ++i) {
      b[i] = 0.0f;
      a[i] = offset(rng);
    }
    float expected = fused_reference(a, b);
    ASSERT_EQ(distance(a.data(), b.data(), n), expected) << "round: " << round;
    ASSERT_EQ(base_internal::distance_portable(a.data(), b.data(), n), expected)
        << "round: " << round;
    if (unfused(a, b) != expected)
      ++differs_from_unfused;
  }
  // Proves the reference (and so distance) really differs from a plain loop.
  EXPECT_GT(differs_from_unfused, 0);
}

TEST(MathUtilTest, FmaVariantEqualsPortable) {
#if CV_HAVE_FMA_VARIANT
  if (!cpu::has_fma())
    GTEST_SKIP() << "processor has no FMA unit";
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  std::uniform_int_distribution<int> exponent(-30, 30);
  for (int round = 0; round < 5000; ++round) {
    size_t n = round % 40;
    std::vector<float> a(n), b(n);
    for (size_t i = 0; i < n; ++i) {
      a[i] = std::ldexp(value(rng), exponent(rng));
      b[i] = std::ldexp(value(rng), exponent(rng));
    }
    float portable = base_internal::distance_portable(a.data(), b.data(), n);
    float fma = base_internal::distance_fma(a.data(), b.data(), n);
    ASSERT_EQ(std::memcmp(&portable, &fma, sizeof(float)), 0)
        << "round: " << round << " " << portable << " vs " << fma;
  }
#else
  GTEST_SKIP() << "no FMA copy on this architecture: the baseline fuses";
#endif
}

TEST(MathUtilTest, MedianOfOddAndEvenCounts) {
  EXPECT_EQ(median({3, 1, 2}), 2.0);
  EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
  EXPECT_EQ(median({7}), 7.0);
}

TEST(MathUtilTest, StandardDeviation) {
  EXPECT_DOUBLE_EQ(standard_deviation(std::vector<double>{2, 4, 4, 4, 5, 5, 7, 9}),
                   std::sqrt(32.0 / 7.0));
  EXPECT_EQ(standard_deviation(std::vector<double>{1.5, 1.5, 1.5}), 0.0);
  EXPECT_DOUBLE_EQ(standard_deviation(std::vector<double>{1, 2}), std::sqrt(0.5));
  // Sample, not population: {0, 2} has mean 1, squares 1 + 1, divisor 1.
  EXPECT_DOUBLE_EQ(standard_deviation(std::vector<double>{0, 2}), std::sqrt(2.0));
  // Degenerate inputs, which no caller passes: the formula's own results.
  EXPECT_EQ(standard_deviation(std::vector<double>{}), 0.0);
  EXPECT_TRUE(std::isnan(standard_deviation(std::vector<double>{3.0})));
}

}  // namespace
