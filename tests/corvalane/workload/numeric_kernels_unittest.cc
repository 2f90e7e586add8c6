// The GEMM and FFT kernels alone. Built into the workload tests and also
// cross-compiled for AArch64 and run under qemu-user (arm64.cmake), so the
// NEON copy of the GEMM kernel runs; the fixed digests below are the same on
// both architectures.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/cpu_dispatch.h"
#include "corvalane/workload/fft.h"
#include "corvalane/workload/gemm_kernel.h"

namespace {

// n x n matrices with row tables, as the kernel takes them.
template <typename T>
struct Matrices {
  explicit Matrices(uint64_t n) : n(n), elements(3 * n * n), rows(3 * n) {
    for (uint64_t i = 0; i < 3 * n; ++i)
      rows[i] = elements.data() + i * n;
  }
  T** a() { return rows.data(); }
  T** b() { return rows.data() + n; }
  T** c() { return rows.data() + 2 * n; }
  void multiply(uint64_t block) { gemm_block_kernel<T>(a(), b(), c(), n, block); }

  uint64_t n;
  std::vector<T> elements;
  std::vector<T*> rows;
};

// FNV-1a over the bytes of the values.
template <typename V>
uint64_t digest(const V* values, size_t count) {
  uint64_t hash = 0xcbf29ce484222325u;
  const auto* bytes = reinterpret_cast<const unsigned char*>(values);
  for (size_t i = 0; i < count * sizeof(V); ++i)
    hash = (hash ^ bytes[i]) * 0x100000001b3u;
  return hash;
}

// Whether gemm_block_kernel fuses its vector multiply-adds here: always on
// AArch64, on x86_64 only through the FMA copy.
bool gemm_fuses() {
#if defined(__aarch64__)
  return true;
#else
  return cpu::has_fma();
#endif
}

template <typename T>
class NumericKernelsTest : public testing::Test {};

using ElementTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(NumericKernelsTest, ElementTypes);

// Small integers make every product and partial sum exact, so the result is
// the integer product whatever the vector width or summation order. The
// sizes leave remainders of every length behind the vector steps and cut
// blocks at n.
TYPED_TEST(NumericKernelsTest, GemmEqualsIntegerProduct) {
  using T = TypeParam;
  struct Case {
    uint64_t n;
    uint64_t block;
  };
  for (const Case& c :
       {Case{1, 1}, Case{2, 64}, Case{13, 64}, Case{37, 16}, Case{29, 7}, Case{64, 64}}) {
    Matrices<T> m(c.n);
    for (uint64_t i = 0; i < c.n; ++i) {
      for (uint64_t j = 0; j < c.n; ++j) {
        m.a()[i][j] = static_cast<T>((i * 3 + j) % 10);
        m.b()[i][j] = static_cast<T>((i + j * 7) % 10);
        m.c()[i][j] = static_cast<T>(i);
      }
    }
    m.multiply(c.block);
    for (uint64_t i = 0; i < c.n; ++i) {
      for (uint64_t j = 0; j < c.n; ++j) {
        int64_t sum = static_cast<int64_t>(i);
        for (uint64_t k = 0; k < c.n; ++k) {
          sum += static_cast<int64_t>((i * 3 + k) % 10) * static_cast<int64_t>((j + k * 7) % 10);
        }
        ASSERT_EQ(m.c()[i][j], static_cast<T>(sum))
            << "n " << c.n << " block " << c.block << " at " << i << "," << j;
      }
    }
  }
}

// Inexact inputs: the fused kernels round the same way on every machine.
// Digests taken on x86_64 with FMA and confirmed under AArch64 emulation.
TEST(NumericKernelsTest, FusedGemmGivesTheSameBitsEverywhere) {
  if (!gemm_fuses())
    GTEST_SKIP() << "the SSE2 copy multiplies and adds separately";
  const uint64_t n = 45;
  Matrices<float> single(n);
  Matrices<double> twin(n);
  for (uint64_t e = 0; e < n * n; ++e) {
    single.a()[0][e] = static_cast<float>(1.0 / static_cast<double>(e + 3));
    single.b()[0][e] = static_cast<float>(1.0 / static_cast<double>(e * 7 + 1));
    single.c()[0][e] = 0;
    twin.a()[0][e] = 1.0 / static_cast<double>(e + 3);
    twin.b()[0][e] = 1.0 / static_cast<double>(e * 7 + 1);
    twin.c()[0][e] = 0;
  }
  single.multiply(32);
  twin.multiply(32);
  EXPECT_EQ(digest(single.c()[0], n * n), 0x442ce5cf25861950u);
  EXPECT_EQ(digest(twin.c()[0], n * n), 0x19bb7b4cafc53626u);
}

TEST(NumericKernelsTest, FftGivesTheSameBitsEverywhere) {
  const uint64_t n = 4096;
  std::vector<Complex<float>> single_in(n);
  std::vector<Complex<float>> single_out(n);
  std::vector<Complex<double>> twin_in(n);
  std::vector<Complex<double>> twin_out(n);
  for (uint64_t i = 0; i < n; ++i) {
    const double re = 1.0 / static_cast<double>(i + 1);
    const double im = 1.0 / static_cast<double>(i + 2);
    single_in[i] = {static_cast<float>(re), static_cast<float>(im)};
    twin_in[i] = {re, im};
  }
  FFT1D<float>(n).fft1d(single_out.data(), single_in.data());
  FFT1D<double>(n).fft1d(twin_out.data(), twin_in.data());
  EXPECT_EQ(digest(single_out.data(), n), 0xa5354dfd1ad1a28au);
  EXPECT_EQ(digest(twin_out.data(), n), 0x6c4933768ec6b50cu);
}

}  // namespace
