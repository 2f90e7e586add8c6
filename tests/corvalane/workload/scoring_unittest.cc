/*
 * Checks the scoring helpers. get_baseline looks up a per-workload baseline rate, score_pass turns
 * a measured rate and a baseline into a score and a bar width, and format_workload_rate renders a
 * rate with a metric prefix and a unit name. The expected values pin down truncation, clamping,
 * NaN and the unknown-input cases.
 */
#include "corvalane/workload/scoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(ScoringTest, Baselines) {
  EXPECT_EQ(get_baseline(kWorkloadAES), 2297304827.712579);
  EXPECT_EQ(get_baseline(kWorkloadMandelbrot), 2561771045.08415);
  EXPECT_EQ(get_baseline(kWorkloadNBody), 927967.5877615509);
  EXPECT_EQ(get_baseline(kWorkloadStreamTriad), 11796840626.258623);
  // Types with no baseline give 0.0, whether they are numbers outside the table or a listed
  // workload such as bicubic.
  EXPECT_EQ(get_baseline(static_cast<WorkloadType>(2009)), 0.0);
  EXPECT_EQ(get_baseline(kWorkloadBicubic), 0.0);
  EXPECT_EQ(get_baseline(static_cast<WorkloadType>(0)), 0.0);
  EXPECT_EQ(get_baseline(static_cast<WorkloadType>(9999)), 0.0);
}

TEST(ScoringTest, PassScoresAndBarWidths) {
  const double b = get_baseline(kWorkloadStreamCopy);
  struct Case {
    double rate;
    double baseline;
    int32_t score;
    int32_t width;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // As the rows show, the score is 2500 * rate / baseline truncated toward zero, saturating at the
  // int32 limits, and NaN scores 0. The width is ten times rate / baseline, truncated and clamped
  // to 0..100: 24999.5 gives 99 and 25249.5 gives 100. A zero baseline gives -1 for both.
  const Case cases[] = {
      {b, b, 2500, 10},
      {2 * b, b, 5000, 20},
      {0.0, b, 0, 0},
      {b, 0.0, -1, -1},
      // With a baseline of 2500 the score is the rate, truncated.
      {25249.5, 2500.0, 25249, 100},
      {24999.5, 2500.0, 24999, 99},
      {25250.5, 2500.0, 25250, 100},
      {25000.5, 2500.0, 25000, 100},
      {249.9, 2500.0, 249, 0},
      {-600.5, 2500.0, -600, 0},
      {1e300, 2500.0, std::numeric_limits<int32_t>::max(), 100},
      {-1e300, 2500.0, std::numeric_limits<int32_t>::min(), 0},
      {nan, 2500.0, 0, 0},
  };
  for (const Case& c : cases) {
    const PassScore pass = score_pass(c.rate, c.baseline);
    EXPECT_EQ(pass.score, c.score) << "rate " << c.rate << " baseline " << c.baseline;
    EXPECT_EQ(pass.graph_width, c.width) << "rate " << c.rate << " baseline " << c.baseline;
  }
}

TEST(ScoringTest, RateTexts) {
  struct Case {
    float rate;
    uint32_t unit;
    const char* expected;
  };
  // Up to and including 10 the number has two decimals, and above that one. At 1000 the next
  // prefix (K, M, G, T) is taken, except that bytes per second step by 1024. So 1000 and 1023 stay
  // in B/sec, and 11796840626 / 1024^3 is about 10.99, printed as 11.0 GB/sec. Units 3 and 5 have
  // an empty name, leaving only the prefix, and T is the largest prefix.
  const Case cases[] = {
      {1500000000.0f, 1, "1.50 GFlops"}, {9.5f, 1, "9.50 Flops"},
      {10.0f, 1, "10.00 Flops"},         {10.5f, 1, "10.5 Flops"},
      {999.0f, 1, "999.0 Flops"},        {1000.0f, 1, "1.00 KFlops"},
      {2500000.0f, 1, "2.50 MFlops"},    {1e16f, 1, "10000.0 TFlops"},
      {2048.0f, 2, "2.00 KB/sec"},       {1023.0f, 2, "1023.0 B/sec"},
      {1000.0f, 2, "1000.0 B/sec"},      {11796840626.0f, 2, "11.0 GB/sec"},
      {5.0f, 4, "5.00 allocs/sec"},      {5.0f, 9, "5.00 pixels/sec"},
      {5.0f, 10, "5.00 nodes/sec"},      {5.0f, 11, "5.00 pairs/sec"},
      {1500000000.0f, 3, "1.50 G"},      {5.0f, 5, "5.00 "},
      {0.0f, 1, "0.00 Flops"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_workload_rate(c.rate, static_cast<WorkloadUnit>(c.unit)), c.expected)
        << "rate " << c.rate << " unit " << c.unit;
  }
}

}  // namespace
