#include "corvalane/workload/scoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/string_table.h"

namespace {

std::string text(const char* key) {
  return StringTable::instance()->get_string(key, "", "", "", "");
}

TEST(ScoringTest, Baselines) {
  EXPECT_EQ(get_baseline(kWorkloadAES), 2297304827.712579);
  EXPECT_EQ(get_baseline(kWorkloadMandelbrot), 2561771045.08415);
  EXPECT_EQ(get_baseline(kWorkloadNBody), 927967.5877615509);
  EXPECT_EQ(get_baseline(kWorkloadStreamTriad), 11796840626.258623);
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
  const std::string kilo = text("prefix_kilo");
  const std::string giga = text("prefix_giga");
  const std::string tera = text("prefix_tera");
  const std::string flops = text("unit_flops");
  struct Case {
    float rate;
    uint32_t unit;
    std::string expected;
  };
  const Case cases[] = {
      {1500000000.0f, 1, "1.50 " + giga + flops},
      {9.5f, 1, "9.50 " + flops},
      {10.0f, 1, "10.00 " + flops},
      {10.5f, 1, "10.5 " + flops},
      {999.0f, 1, "999.0 " + flops},
      {1000.0f, 1, "1.00 " + kilo + flops},
      {1e16f, 1, "10000.0 " + tera + flops},
      {2048.0f, 2, "2.00 " + kilo + text("unit_bytes_second")},
      {1023.0f, 2, "1023.0 " + text("unit_bytes_second")},
      {1000.0f, 2, "1000.0 " + text("unit_bytes_second")},
      {5.0f, 4, "5.00 " + text("unit_allocs_sec")},
      {5.0f, 9, "5.00 " + text("unit_pixels_sec")},
      {5.0f, 10, "5.00 " + text("unit_nodes_sec")},
      {5.0f, 11, "5.00 " + text("unit_pairs_sec")},
      {1500000000.0f, 3, "1.50 " + giga},
      {5.0f, 5, "5.00 "},
      {0.0f, 1, "0.00 " + flops},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_workload_rate(c.rate, static_cast<WorkloadUnit>(c.unit)), c.expected)
        << "rate " << c.rate << " unit " << c.unit;
  }
}

}  // namespace
