#include "corvalane/workload/fft_workload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <complex>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace {

template <typename T>
std::vector<Complex<T>> impulse(uint64_t n) {
  std::vector<Complex<T>> values(n, Complex<T>{0, 0});
  values[0] = {1, 0};
  return values;
}

// The transform of x[0..n) by its definition, in double with exact angles:
// X_k = sum over j of x_j * e^(-2 pi i (j k mod n) / n).
template <typename T>
std::vector<std::complex<double>> direct_dft(const Complex<T>* x, uint64_t n) {
  std::vector<std::complex<double>> roots(n);
  for (uint64_t m = 0; m < n; ++m) {
    roots[m] =
        std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(m) / static_cast<double>(n));
  }
  std::vector<std::complex<double>> out(n);
  for (uint64_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0;
    for (uint64_t j = 0; j < n; ++j) {
      sum += std::complex<double>(x[j].re, x[j].im) * roots[(j * k) % n];
    }
    out[k] = sum;
  }
  return out;
}

// Largest |fft - dft| over the block, relative to the largest |dft|.
template <typename T>
double relative_error(const Complex<T>* fft, const std::vector<std::complex<double>>& dft) {
  double error = 0;
  double scale = 0;
  for (size_t k = 0; k < dft.size(); ++k) {
    error = std::max(error, std::abs(std::complex<double>(fft[k].re, fft[k].im) - dft[k]));
    scale = std::max(scale, std::abs(dft[k]));
  }
  return error / scale;
}

template <typename T>
class FFTTest : public testing::Test {
 protected:
  // Largest error seen relative to the largest output, for 4096 points:
  // 4.2e-5 in float, where the accumulated twiddle angles drift, and 4e-13
  // in double.
  static constexpr double kTolerance = std::is_same_v<T, float> ? 1e-4 : 2e-12;
};

using ElementTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(FFTTest, ElementTypes);

TYPED_TEST(FFTTest, SmallKnownTransforms) {
  using T = TypeParam;
  Complex<T> one_in[] = {{3, -2}};
  Complex<T> one_out[] = {{0, 0}};
  FFT1D<T>(1).fft1d(one_out, one_in);
  EXPECT_EQ(one_out[0].re, T(3));
  EXPECT_EQ(one_out[0].im, T(-2));

  const std::vector<Complex<T>> two_in = impulse<T>(2);
  Complex<T> two_out[2];
  FFT1D<T>(2).fft1d(two_out, two_in.data());
  for (const Complex<T>& value : two_out) {
    EXPECT_EQ(value.re, T(1));
    EXPECT_EQ(value.im, T(0));
  }

  // An impulse at 0 transforms to all ones exactly: every butterfly adds or
  // subtracts a zero product. 8 and 16 are the unrolled leaves.
  for (uint64_t n : {4u, 8u, 16u, 32u, 4096u}) {
    const std::vector<Complex<T>> in = impulse<T>(n);
    std::vector<Complex<T>> out(n);
    FFT1D<T>(n).fft1d(out.data(), in.data());
    for (uint64_t k = 0; k < n; ++k) {
      ASSERT_EQ(out[k].re, T(1)) << "n " << n << " k " << k;
      ASSERT_EQ(out[k].im, T(0)) << "n " << n << " k " << k;
    }
  }

  // The scaling flag divides by n.
  const std::vector<Complex<T>> in = impulse<T>(8);
  std::vector<Complex<T>> out(8);
  FFT1D<T>(8, true).fft1d(out.data(), in.data());
  for (const Complex<T>& value : out)
    EXPECT_EQ(value.re, T(0.125));
}

TYPED_TEST(FFTTest, EveryBlockMatchesDirectTransform) {
  using T = TypeParam;
  struct Case {
    uint64_t size;
    uint64_t n;
  };
  for (const Case& c : {Case{32768, 4096}, Case{4096, 16}, Case{1024, 128}}) {
    WorkloadParameters params{kWorkloadSFFT, false};
    WorkloadOptions options;
    FFT1DWorkload<T> workload(&params, &options, c.size, c.n);
    std::vector<Complex<T>> out(c.n);
    for (uint64_t offset = 0; offset < c.size; offset += c.n) {
      workload.plan().fft1d(out.data(), workload.signal() + offset);
      const double error = relative_error(out.data(), direct_dft(workload.signal() + offset, c.n));
      ASSERT_LT(error, TestFixture::kTolerance)
          << "size " << c.size << " n " << c.n << " block at " << offset;
    }
  }
}

TYPED_TEST(FFTTest, WorkersLeaveTheLastBlocksTransform) {
  using T = TypeParam;
  WorkloadParameters params{kWorkloadSFFT, true};
  WorkloadOptions options;
  options.threads = 2;
  options.iterations = 2;
  // A tail of 100 points behind the two whole blocks is never read.
  FFT1DWorkload<T> workload(&params, &options, 2 * 4096 + 100, 4096);
  workload.run();
  ASSERT_EQ(workload.result().times.size(), 2u);
  std::vector<Complex<T>> expected(4096);
  workload.plan().fft1d(expected.data(), workload.signal() + 4096);
  for (int tid = 0; tid < 2; ++tid) {
    EXPECT_EQ(std::memcmp(workload.output(tid), expected.data(), 4096 * sizeof(Complex<T>)), 0)
        << "tid " << tid;
  }
}

// Workers' outputs back to back slowed each other's writes; every output
// starts on a page and keeps the spacing from every other.
TYPED_TEST(FFTTest, WorkerOutputsLieApart) {
  using T = TypeParam;
  WorkloadParameters params{kWorkloadSFFT, true};
  WorkloadOptions options;
  options.threads = 4;
  FFT1DWorkload<T> workload(&params, &options, 4096, 4096);
  const auto bytes = static_cast<intptr_t>(4096 * sizeof(Complex<T>));
  const auto spacing = static_cast<intptr_t>(AlignedArray<Complex<T>>::kWorkerSpacing);
  for (int a = 0; a < workload.thread_count(); ++a) {
    const auto start = reinterpret_cast<intptr_t>(workload.output(a));
    EXPECT_EQ(start % 4096, 0) << "output " << a;
    for (int b = 0; b < workload.thread_count(); ++b) {
      if (b == a)
        continue;
      const auto other = reinterpret_cast<intptr_t>(workload.output(b));
      // The gap between the end of one and the start of the other.
      const intptr_t gap = other > start ? other - (start + bytes) : start - (other + bytes);
      EXPECT_GE(gap, spacing) << "outputs " << a << " and " << b;
    }
  }
}

TYPED_TEST(FFTTest, FmaAndBaselineCopiesAgree) {
#if CV_HAVE_FMA_VARIANT
  using T = TypeParam;
  if (!cpu::has_fma())
    GTEST_SKIP() << "processor has no FMA";
  WorkloadParameters params{kWorkloadSFFT, false};
  WorkloadOptions options;
  FFT1DWorkload<T> workload(&params, &options, 4096, 4096);
  std::vector<Complex<T>> base(4096);
  std::vector<Complex<T>> fused(4096);
  workload_internal::bit_reverse_copy(base.data(), workload.signal(), 4096);
  fused = base;
  workload_internal::fft_step_baseline<T>(base.data(), workload.plan().twiddles(), 4096, 1);
  workload_internal::fft_step_fma<T>(fused.data(), workload.plan().twiddles(), 4096, 1);
  EXPECT_EQ(std::memcmp(base.data(), fused.data(), 4096 * sizeof(Complex<T>)), 0);
#else
  GTEST_SKIP() << "no separate FMA copy on this architecture";
#endif
}

TEST(FFTBitReverseTest, EightPoints) {
  Complex<double> in[8];
  Complex<double> out[8];
  for (int i = 0; i < 8; ++i)
    in[i] = {static_cast<double>(i), 0};
  workload_internal::bit_reverse_copy(out, in, 8);
  const double expected[] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(out[i].re, expected[i]) << i;
}

TEST(FFTWorkloadTest, SignalStartsAtZeroAndTheSineOf22Pi) {
  WorkloadParameters params{kWorkloadSFFT, false};
  WorkloadOptions options;
  FFT1DWorkload<float> single(&params, &options, 4096, 4096);
  EXPECT_EQ(single.signal()[0].re, 0.0f);
  // 2 pi rounded to float exceeds 2 pi by d; sin(11 x (2 pi + d)) = sin(11 d).
  const double d =
      static_cast<double>(static_cast<float>(2.0 * std::numbers::pi)) - 2.0 * std::numbers::pi;
  EXPECT_NEAR(single.signal()[0].im, 11.0 * d, 1e-12);
  EXPECT_GT(single.signal()[0].im, 1.9e-6f);

  FFT1DWorkload<double> twin(&params, &options, 4096, 4096);
  EXPECT_EQ(twin.signal()[0].re, 0.0);
  EXPECT_NEAR(twin.signal()[0].im, 0.0, 1e-13);
  // A quarter of the way round, sin(11 pi / 2) = -1.
  EXPECT_NEAR(twin.signal()[1024].re, -1.0, 1e-12);
}

TEST(FFTWorkloadTest, WorkPerThread) {
  // ln(4096) / ln(2) evaluates to just below 12, and the product is truncated.
  EXPECT_EQ(fft_work(0x200000, 4096), 125829119u);
  EXPECT_EQ(fft_work(0x800000, 4096), 503316479u);
  EXPECT_EQ(fft_work(4095, 4096), 0u);
  EXPECT_EQ(fft_work(100, 0), 0u);

  WorkloadParameters params{kWorkloadDFFT, true};
  WorkloadOptions options;
  options.threads = 2;
  std::unique_ptr<Workload> workload(FFT1DWorkload<double>::factory(&params, &options));
  ASSERT_NE(workload, nullptr);
  EXPECT_EQ(workload->units(), kWorkloadUnitFlops);
  EXPECT_EQ(workload->compute_work(), 251658238u);
  options.size_class = 2;
  EXPECT_EQ(FFT1DWorkload<double>::factory(&params, &options), nullptr);
  EXPECT_EQ(FFT1DWorkload<float>::factory(&params, &options), nullptr);
}

TEST(FFTDeathTest, SizeMustBeAPowerOfTwoInSigned32Bits) {
  for (uint64_t size :
       {uint64_t{0}, uint64_t{3}, uint64_t{4097}, uint64_t{1} << 31, uint64_t{1} << 32}) {
    EXPECT_DEATH(FFT1D<float>{size}, "ispow2\\(size\\)") << size;
  }
}

}  // namespace
