/*
 * Tests the GEMM workload against exact integer results. reset() fills A and B identically with
 * small integers and zeroes C, and a whole run must leave C equal to a 64-bit integer product bit
 * for bit. The block kernel and its FMA and baseline copies are driven directly on a GEMMData. The
 * factory's sizes and blocks, the work count per thread and the failing sizes are pinned.
 * integer_product rebuilds the same fill that the reset test observes, so the two must keep
 * agreeing.
 */
#include "corvalane/workload/gemm_workload.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/cpu_dispatch.h"

namespace {

// c[i][j] = sum over k of a[i][k] * b[j][k] in 64-bit integers, for matrices
// of small integers as reset() fills them.
std::vector<int64_t> integer_product(uint64_t n) {
  // Element (i, j) gets (i + j * n) % 10, the pattern checked in
  // ResetFillsSmallIntegersAndZeroesC; for n 13, row 0 column 1 holds 13 % 10 = 3. Since b equals
  // a there, one array serves as both factors.
  std::vector<int64_t> values(n * n);
  for (uint64_t i = 0; i < n; ++i) {
    for (uint64_t j = 0; j < n; ++j)
      values[i * n + j] = static_cast<int64_t>((i + j * n) % 10);
  }
  std::vector<int64_t> product(n * n, 0);
  for (uint64_t i = 0; i < n; ++i) {
    for (uint64_t j = 0; j < n; ++j) {
      int64_t sum = 0;
      for (uint64_t k = 0; k < n; ++k)
        sum += values[i * n + k] * values[j * n + k];
      product[i * n + j] = sum;
    }
  }
  return product;
}

template <typename T>
class GEMMTest : public testing::Test {};

using ElementTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(GEMMTest, ElementTypes);

TYPED_TEST(GEMMTest, ResetFillsSmallIntegersAndZeroesC) {
  using T = TypeParam;
  WorkloadParameters params{kWorkloadSGEMM, true};
  WorkloadOptions options;
  options.threads = 2;
  // Two threads each get their own GEMMData, so every check below runs once per tid.
  GEMMWorkload<T> workload(&params, &options, 13, 4);
  workload.reset();
  for (int tid = 0; tid < 2; ++tid) {
    const GEMMData<T>& data = workload.data(tid);
    EXPECT_EQ(data.a[0][0], T(0));
    EXPECT_EQ(data.a[1][0], T(1));
    EXPECT_EQ(data.a[0][1], T(13 % 10));
    for (uint64_t i = 0; i < 13; ++i) {
      for (uint64_t j = 0; j < 13; ++j) {
        ASSERT_EQ(data.a[i][j], data.b[i][j]) << i << "," << j;
        ASSERT_EQ(data.c[i][j], T(0)) << i << "," << j;
      }
    }
    // Rows lie one after the other, 16-byte aligned.
    EXPECT_EQ(data.a[1], data.a[0] + 13);
    // Both the first row of a and the storage of c must start on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data.a[0]) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data.c.data()) % 16, 0u);
  }
}

// Products and partial sums of small integers are exact in either precision
// (at most 81 x n), so whatever the summation order the result equals the
// integer product bit for bit: the workload's own order, and a block larger
// than n, which runs one block in each loop. (numeric_kernels_unittest.cc
// covers the kernel's edges.)
TYPED_TEST(GEMMTest, EqualsIntegerProduct) {
  using T = TypeParam;
  struct Case {
    uint64_t n;
    uint64_t block;
  };
  // At n 512 the block is 128 for float and 64 for double. The 13-point case uses a block larger
  // than n, so each loop runs a single block.
  const Case cases[] = {{512, std::is_same_v<T, float> ? 128u : 64u}, {13, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << " block " << c.block);
    WorkloadParameters params{kWorkloadSGEMM, false};
    WorkloadOptions options;
    // One iteration gives exactly one entry in result().times.
    options.iterations = 1;
    GEMMWorkload<T> workload(&params, &options, c.n, c.block);
    workload.run();
    ASSERT_EQ(workload.result().times.size(), 1u);
    const std::vector<int64_t> expected = integer_product(c.n);
    const GEMMData<T>& data = workload.data(0);
    for (uint64_t i = 0; i < c.n; ++i) {
      for (uint64_t j = 0; j < c.n; ++j) {
        ASSERT_EQ(data.c[i][j], static_cast<T>(expected[i * c.n + j])) << i << "," << j;
      }
    }
  }
}

TYPED_TEST(GEMMTest, TwoByTwoIsTheRowDotProduct) {
  using T = TypeParam;
  GEMMData<T> data(2, 64);
  const T values[] = {3, 5, 7, 11};
  for (int e = 0; e < 4; ++e) {
    data.a_elements[e] = values[e];
    data.b_elements[e] = values[3 - e];
    data.c_elements[e] = 1;
  }
  // The kernel adds into c rather than overwriting it, which is why c starts at 1 and each
  // expected value begins with 1 +.
  gemm_block_kernel<T>(data.a.data(), data.b.data(), data.c.data(), 2, 64);
  // c starts at 1 and gains a[i] . b[j]; b = {{11, 7}, {5, 3}}.
  EXPECT_EQ(data.c[0][0], T(1 + 3 * 11 + 5 * 7));
  EXPECT_EQ(data.c[0][1], T(1 + 3 * 5 + 5 * 3));
  EXPECT_EQ(data.c[1][0], T(1 + 7 * 11 + 11 * 7));
  EXPECT_EQ(data.c[1][1], T(1 + 7 * 5 + 11 * 3));
}

TYPED_TEST(GEMMTest, FmaAndBaselineCopiesAgree) {
#if CV_HAVE_FMA_VARIANT
  using T = TypeParam;
  if (!cpu::has_fma())
    GTEST_SKIP() << "processor has no FMA";
  // 96 is three whole blocks of 32, while 45 leaves a partial block of 13 after one whole block.
  for (uint64_t n : {96u, 45u}) {
    SCOPED_TRACE(n);
    GEMMData<T> base(n, 32);
    GEMMData<T> fused(n, 32);
    for (uint64_t e = 0; e < n * n; ++e) {
      // Values stay in 0..9, b is 9 minus a, and c is e % 5. Every product and sum is then exact,
      // so fused and unfused rounding cannot differ and memcmp-style equality is meaningful.
      const T value = static_cast<T>((e * 7 + 3) % 10);
      base.a_elements[e] = fused.a_elements[e] = value;
      base.b_elements[e] = fused.b_elements[e] = static_cast<T>(9) - value;
      base.c_elements[e] = fused.c_elements[e] = static_cast<T>(e % 5);
    }
    workload_internal::gemm_block_kernel_baseline<T>(base.a.data(), base.b.data(), base.c.data(), n,
                                                     32);
    workload_internal::gemm_block_kernel_fma<T>(fused.a.data(), fused.b.data(), fused.c.data(), n,
                                                32);
    for (uint64_t e = 0; e < n * n; ++e)
      ASSERT_EQ(base.c_elements[e], fused.c_elements[e]) << e;
  }
#else
  GTEST_SKIP() << "no separate FMA copy on this architecture";
#endif
}

TEST(GEMMWorkloadTest, WorkIsTwiceNCubedPerThread) {
  WorkloadParameters params{kWorkloadDGEMM, true};
  WorkloadOptions options;
  options.threads = 2;
  options.size_class = 1;
  std::unique_ptr<Workload> large(GEMMWorkload<double>::factory(&params, &options));
  ASSERT_NE(large, nullptr);
  // Size class 1 gives n 896, and 2 x 896^3 = 1438646272 per thread times two threads gives
  // 2877292544.
  EXPECT_EQ(large->compute_work(), 2877292544u);
  EXPECT_EQ(static_cast<GEMMWorkload<double>*>(large.get())->block(), 64u);

  params = {kWorkloadSGEMM, false};
  options.size_class = 0;
  std::unique_ptr<Workload> small(GEMMWorkload<float>::factory(&params, &options));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->units(), kWorkloadUnitFlops);
  // Single-threaded at n 512: 2 x 512^3 = 268435456.
  EXPECT_EQ(small->compute_work(), 268435456u);
  EXPECT_EQ(static_cast<GEMMWorkload<float>*>(small.get())->n(), 512u);
  EXPECT_EQ(static_cast<GEMMWorkload<float>*>(small.get())->block(), 128u);

  options.size_class = 1;
  params.multithreaded = true;
  options.threads = 1;
  // One thread at n 896 counts 1438646272, half the two-thread figure above.
  EXPECT_EQ(GEMMWorkload<float>(&params, &options, 896, 128).compute_work(), 1438646272u);

  options.size_class = 2;
  // Size class 2 is not offered for either precision, so the factory returns null.
  EXPECT_EQ(GEMMWorkload<float>::factory(&params, &options), nullptr);
  EXPECT_EQ(GEMMWorkload<double>::factory(&params, &options), nullptr);
}

TEST(GEMMWorkloadTest, ImpossibleSizeThrowsBadAlloc) {
  WorkloadParameters params{kWorkloadSGEMM, false};
  WorkloadOptions options;
  // n * n * sizeof(float) overflows, and n * n itself wraps to a small count.
  for (uint64_t n : {uint64_t{1} << 31, (uint64_t{1} << 32) + 1}) {
    // For n = 2^31, n x n x 4 is 2^64 bytes, and (2^32 + 1)^2 wraps to 2^33 + 1 elements; either
    // way the constructor must throw rather than allocate a wrong size.
    EXPECT_THROW(GEMMWorkload<float>(&params, &options, n, 64), std::bad_alloc) << n;
  }
}

TEST(GEMMWorkloadDeathTest, ZeroBlockStops) {
  GEMMData<float> data(4, 1);
  // A zero block aborts on the assertion whose text is block > 0.
  EXPECT_DEATH(gemm_block_kernel<float>(data.a.data(), data.b.data(), data.c.data(), 4, 0),
               "block > 0");
}

}  // namespace
