/*
 * Tests the scalar Black-Scholes pricer against closed-form prices and put-call parity, and checks
 * that the baseline and FMA copies give identical bits. It also checks how BlackScholesWorkload is
 * sized, the range of its generated inputs, and that run() stores exactly the prices the scalar
 * pricer gives. The pricer writes the put through its first pointer and the call through its
 * second. Each per-thread batch receives those two outputs in its first and second arrays.
 */
#include "corvalane/workload/blackscholes_workload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "base/cpu_dispatch.h"

namespace {

TEST(BlackScholesTest, TextbookOption) {
  // S 100, X 100, T 1, r 0.05, v 0.2: call 10.4506, put 5.5735 (closed form
  // with the exact normal distribution: 10.450584, 5.573526).
  float put = 0.0f;
  float call = 0.0f;
  // The argument order is put, call, then S, X, T, r, v.
  blackscholes(&put, &call, 100.0f, 100.0f, 1.0f, 0.05f, 0.2f);
  EXPECT_NEAR(call, 10.4506f, 1e-4f);
  EXPECT_NEAR(put, 5.5735f, 1e-4f);
}

TEST(BlackScholesTest, PutCallParity) {
  // call - put = S - X e^(-rT), for options in and out of the money and on
  // both sides of d = 0.
  struct Case {
    float S, X, T, r, v;
  };
  const Case cases[] = {
      {100, 100, 1, 0.05f, 0.2f},  {50, 80, 0.5f, 0.1f, 2.0f}, {101, 80.8f, 1.5f, 0.1f, 2.0f},
      {1, 0.8f, 0.5f, 0.1f, 2.0f}, {120, 100, 2, 0.03f, 0.3f}, {80, 100, 0.25f, 0.0f, 0.5f},
  };
  for (const Case& c : cases) {
    float put = 0.0f;
    float call = 0.0f;
    blackscholes(&put, &call, c.S, c.X, c.T, c.r, c.v);
    const double forward = c.S - c.X * std::exp(-static_cast<double>(c.r) * c.T);
    // The allowed error scales with the spot price: about 1e-3 for S 100 and 1.1e-5 for S 1.
    EXPECT_NEAR(call - put, forward, 1e-5 * c.S + 1e-6) << "S " << c.S << " X " << c.X;
    // A price may dip below zero by rounding, but by no more than 1e-5.
    EXPECT_GE(put, -1e-5f);
    EXPECT_GE(call, -1e-5f);
  }
}

TEST(BlackScholesTest, AtTheMoneyWithoutRateBothOutputsAgree) {
  // S = X, r = 0, T = 1, v = 2: d1 = 1, d2 = -1, and both prices are
  // S (N(1) - N(-1)) = S x 0.6826894921.
  float put = 0.0f;
  float call = 0.0f;
  // With r 0 and T 1, d1 = (0 + v²/2)/v = 1, d2 = d1 − v = −1 and X e^(−rT) = S. So call = S N(1)
  // − S N(−1) and put = S N(1) − S N(−1), the same value.
  blackscholes(&put, &call, 50.0f, 50.0f, 1.0f, 0.0f, 2.0f);
  EXPECT_NEAR(put, 50.0 * 0.6826894921, 1e-4);
  EXPECT_NEAR(call, 50.0 * 0.6826894921, 1e-4);
}

TEST(BlackScholesTest, CopiesAgreeBitForBit) {
#if CV_HAVE_FMA_VARIANT
  if (!cpu::has_fma())
    GTEST_SKIP() << "processor has no FMA";
  // The fixed seed 3 makes the 5000 inputs repeatable. X is 0.8 S, r is 0.1 and v is 2, the same
  // as the workload's batches, so both copies are compared over the workload's own input range.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> spot(1.0f, 101.0f);
  std::uniform_real_distribution<float> years(0.5f, 1.5f);
  for (int i = 0; i < 5000; ++i) {
    const float S = spot(rng);
    const float T = years(rng);
    float put[2], call[2];
    workload_internal::blackscholes_baseline(&put[0], &call[0], S, S * 0.8f, T, 0.1f, 2.0f);
    workload_internal::blackscholes_fma(&put[1], &call[1], S, S * 0.8f, T, 0.1f, 2.0f);
    // memcmp compares the float bits, so a difference in the last bit, or −0 against +0, fails
    // where float equality would not.
    ASSERT_EQ(std::memcmp(&put[0], &put[1], sizeof(float)), 0) << i;
    ASSERT_EQ(std::memcmp(&call[0], &call[1], sizeof(float)), 0) << i;
  }
#else
  GTEST_SKIP() << "no separate FMA copy on this architecture";
#endif
}

TEST(BlackScholesWorkloadTest, FactorySizesAndWork) {
  WorkloadParameters params{kWorkloadBlackScholes, true};
  WorkloadOptions options;
  options.threads = 4;
  options.size_class = 0;
  Workload* small = BlackScholesWorkload::factory(&params, &options);
  ASSERT_NE(small, nullptr);
  // With the second parameter field true, work is count × 4 threads (500000 × 4 = 2000000). Below,
  // with it false, work equals count, as for one thread.
  EXPECT_EQ(static_cast<BlackScholesWorkload*>(small)->count(), 500000u);
  EXPECT_EQ(small->compute_work(), 2000000u);
  EXPECT_EQ(small->units(), kWorkloadUnitNodesPerSecond);
  delete small;

  WorkloadParameters single{kWorkloadBlackScholes, false};
  options.size_class = 1;
  Workload* large = BlackScholesWorkload::factory(&single, &options);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(static_cast<BlackScholesWorkload*>(large)->count(), 1000000u);
  EXPECT_EQ(large->compute_work(), 1000000u);
  delete large;

  options.size_class = 2;
  // Size class 2 is outside what the factory accepts, so it returns null rather than a workload.
  EXPECT_EQ(BlackScholesWorkload::factory(&params, &options), nullptr);
}

TEST(BlackScholesWorkloadTest, InputsInRangeAndPricedByRun) {
  WorkloadParameters params{kWorkloadBlackScholes, true};
  WorkloadOptions options;
  options.threads = 2;
  options.iterations = 1;
  // The third argument sets the option count per batch, so each of the two threads gets 1000
  // options.
  BlackScholesWorkload workload(&params, &options, 1000);
  for (int tid = 0; tid < 2; ++tid) {
    const BlackScholesWorkload::Batch& batch = workload.batch(tid);
    ASSERT_EQ(batch.count, 1000u);
    for (uint32_t i = 0; i < batch.count; ++i) {
      ASSERT_GE(batch.S[i], 1.0f);
      ASSERT_LE(batch.S[i], 101.0f);
      ASSERT_EQ(batch.X[i], batch.S[i] * 0.8f);
      ASSERT_GE(batch.T[i], 0.5f);
      ASSERT_LE(batch.T[i], 1.5f);
      ASSERT_EQ(batch.r[i], 0.1f);
    }
  }
  workload.run();
  // Work after one iteration is 2 threads × 1000 options.
  EXPECT_EQ(workload.result().work, 2000u);
  for (int tid = 0; tid < 2; ++tid) {
    const BlackScholesWorkload::Batch& batch = workload.batch(tid);
    for (uint32_t i = 0; i < batch.count; ++i) {
      float put = 0.0f;
      float call = 0.0f;
      blackscholes(&put, &call, batch.S[i], batch.X[i], batch.T[i], batch.r[i], 2.0f);
      // Exact equality requires run() to price every option with the same arithmetic as the scalar
      // call, with v fixed at 2.
      ASSERT_EQ(batch.first[i], put) << tid << " " << i;
      ASSERT_EQ(batch.second[i], call) << tid << " " << i;
    }
  }
}

}  // namespace
