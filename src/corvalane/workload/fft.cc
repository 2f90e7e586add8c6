#include "corvalane/workload/fft.h"

#include <cmath>
#include <numbers>

#include "base/check.h"

namespace {

using workload_internal::FFTStep;

// Named for the check's message.
bool ispow2(uint64_t size) {
  const auto n = static_cast<int32_t>(size);
  return n >= 1 && (n & (n - 1)) == 0;
}

int log2_of(uint64_t n) {
  int bits = 0;
  while ((uint64_t{1} << bits) < n)
    ++bits;
  return bits;
}

// x[a] += t and x[b] = old x[a] - t, where t = w * x[b] with each part of the
// product formed by one fused multiply-add.
template <typename T>
CV_KERNEL_INLINE void butterfly(Complex<T>* x, uint64_t a, uint64_t b, const Complex<T>& w) {
  const T br = x[b].re;
  const T bi = x[b].im;
  const T tr = std::fma(w.re, br, -(w.im * bi));
  const T ti = std::fma(w.im, br, w.re * bi);
  const T ar = x[a].re;
  const T ai = x[a].im;
  x[a].re = ar + tr;
  x[a].im = ai + ti;
  x[b].re = ar - tr;
  x[b].im = ai - ti;
}

// The 8-point transform of x[0..8) in place; entry s of the table is the
// 8th root of unity.
template <typename T>
CV_KERNEL_INLINE void leaf8(Complex<T>* x, const Complex<T>* w, uint64_t s) {
  butterfly(x, 0, 1, w[0]);
  butterfly(x, 2, 3, w[0]);
  butterfly(x, 4, 5, w[0]);
  butterfly(x, 6, 7, w[0]);
  butterfly(x, 0, 2, w[0]);
  butterfly(x, 4, 6, w[0]);
  butterfly(x, 1, 3, w[2 * s]);
  butterfly(x, 5, 7, w[2 * s]);
  butterfly(x, 0, 4, w[0]);
  butterfly(x, 1, 5, w[s]);
  butterfly(x, 2, 6, w[2 * s]);
  butterfly(x, 3, 7, w[3 * s]);
}

// The pass shared by both compiled copies; Self is the copy itself, so the
// recursion stays within one instruction set.
template <typename T, FFTStep<T> Self>
CV_KERNEL_INLINE void step(Complex<T>* x, const Complex<T>* w, uint64_t length, uint64_t s) {
  switch (length) {
    case 1:
      return;
    case 2:
      butterfly(x, 0, 1, w[0]);
      return;
    case 4:
      butterfly(x, 0, 1, w[0]);
      butterfly(x, 2, 3, w[0]);
      butterfly(x, 0, 2, w[0]);
      butterfly(x, 1, 3, w[s]);
      return;
    case 8:
      leaf8(x, w, s);
      return;
    case 16:
      leaf8(x, w, 2 * s);
      leaf8(x + 8, w, 2 * s);
      for (uint64_t k = 0; k < 8; ++k)
        butterfly(x, k, 8 + k, w[k * s]);
      return;
  }
  const uint64_t half = length / 2;
  Self(x, w, half, 2 * s);
  Self(x + half, w, half, 2 * s);
  for (uint64_t k = 0; k < half; ++k)
    butterfly(x, k, half + k, w[k * s]);
}

template <typename T>
FFTStep<T> chosen_step() {
#if CV_HAVE_FMA_VARIANT
  static const FFTStep<T> chosen = cpu::has_fma() ? &workload_internal::fft_step_fma<T>
                                                  : &workload_internal::fft_step_baseline<T>;
  return chosen;
#else
  return &workload_internal::fft_step_baseline<T>;
#endif
}

// The angle advances by repeated addition, not k times the step: the
// accumulated rounding is part of the transform's definition. For float the
// step is formed in double and the sum kept in float.
template <typename T>
void fill_twiddles(Complex<T>* table, uint64_t n) {
  const T step = static_cast<T>(-2.0 * std::numbers::pi / static_cast<double>(n));
  T angle = 0;
  for (uint64_t k = 0; k < n; ++k) {
    table[k].re = static_cast<T>(std::cos(static_cast<double>(angle)));
    table[k].im = static_cast<T>(std::sin(static_cast<double>(angle)));
    angle += step;
  }
}

}  // namespace

namespace workload_internal {

template <typename T>
void fft_step_baseline(Complex<T>* x,
                       const Complex<T>* twiddles,
                       uint64_t length,
                       uint64_t stride) {
  step<T, &fft_step_baseline<T>>(x, twiddles, length, stride);
}

#if CV_HAVE_FMA_VARIANT
template <typename T>
CV_TARGET_FMA void fft_step_fma(Complex<T>* x,
                                const Complex<T>* twiddles,
                                uint64_t length,
                                uint64_t stride) {
  step<T, &fft_step_fma<T>>(x, twiddles, length, stride);
}

template void fft_step_fma<float>(Complex<float>*, const Complex<float>*, uint64_t, uint64_t);
template void fft_step_fma<double>(Complex<double>*, const Complex<double>*, uint64_t, uint64_t);
#endif

template void fft_step_baseline<float>(Complex<float>*, const Complex<float>*, uint64_t, uint64_t);
template void fft_step_baseline<double>(Complex<double>*,
                                        const Complex<double>*,
                                        uint64_t,
                                        uint64_t);

// A 32-bit counter advanced in reversed bit order (the carry runs from the
// top bit down) yields rev(i) in its top log2(n) bits.
template <typename T>
void bit_reverse_copy(Complex<T>* out, const Complex<T>* in, uint64_t n) {
  out[0] = in[0];
  const int shift = 32 - log2_of(n);
  uint32_t reversed = 0;
  for (uint64_t i = 1; i < n; ++i) {
    uint32_t bit = 0x80000000u;
    while (reversed & bit) {
      reversed ^= bit;
      bit >>= 1;
    }
    reversed |= bit;
    out[reversed >> shift] = in[i];
  }
}

template void bit_reverse_copy<float>(Complex<float>*, const Complex<float>*, uint64_t);
template void bit_reverse_copy<double>(Complex<double>*, const Complex<double>*, uint64_t);

}  // namespace workload_internal

template <typename T>
FFT1D<T>::FFT1D(uint64_t size, bool scale) : size_(size), scale_(scale) {
  CV_CHECK(ispow2(size));
  twiddles_ = AlignedArray<Complex<T>>(size);
  fill_twiddles(twiddles_.data(), size);
  step_ = chosen_step<T>();
}

template <typename T>
void FFT1D<T>::fft1d(Complex<T>* out, const Complex<T>* in) const {
  workload_internal::bit_reverse_copy(out, in, size_);
  step_(out, twiddles_.data(), size_, 1);
  if (scale_ && size_ >= 2) {
    const T n = static_cast<T>(size_);
    for (uint64_t i = 0; i < size_; ++i) {
      out[i].re /= n;
      out[i].im /= n;
    }
  }
}

template class FFT1D<float>;
template class FFT1D<double>;
