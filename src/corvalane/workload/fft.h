#ifndef CORVALANE_WORKLOAD_FFT_H_
#define CORVALANE_WORKLOAD_FFT_H_

#include <cstdint>

#include "base/aligned_array.h"
#include "base/cpu_dispatch.h"

// A complex number as the transforms store it: plain data, no operators.
template <typename T>
struct Complex {
  T re;
  T im;
};

namespace workload_internal {

// One radix-2 pass of the transform, in place on x[0..length): both halves
// recursively (twiddle stride doubled), then length/2 butterflies with the
// entries k * stride of the plan's twiddle table. Lengths 8 and 16 are
// unrolled leaves.
template <typename T>
using FFTStep =
    void (*)(Complex<T>* x, const Complex<T>* twiddles, uint64_t length, uint64_t stride);

// The two compiled copies of the pass; FFT1D picks one. The _fma copy exists
// only where CV_HAVE_FMA_VARIANT is 1 and may run only when cpu::has_fma().
// Both give bit-identical results. The target is declared here because a
// template takes it from its first declaration.
template <typename T>
void fft_step_baseline(Complex<T>* x, const Complex<T>* twiddles, uint64_t length, uint64_t stride);
template <typename T>
CV_TARGET_FMA void fft_step_fma(Complex<T>* x,
                                const Complex<T>* twiddles,
                                uint64_t length,
                                uint64_t stride);

// out[rev(i)] = in[i] for i below n, rev reversing the log2(n) low bits.
// REQUIRES: n is a power of two no larger than 2^31.
template <typename T>
void bit_reverse_copy(Complex<T>* out, const Complex<T>* in, uint64_t n);

}  // namespace workload_internal

// The plan of an n-point radix-2 decimation-in-time FFT: the forward
// transform out[k] = sum of in[j] * e^(-2 pi i j k / n). The twiddle table
// holds (cos a_k, sin a_k) with the angle a_k advanced by repeated addition of
// -2 pi / n, in T (the step and the sines in double, for float). Immutable
// after construction; fft1d may run on many threads at once.
template <typename T>
class FFT1D {
 public:
  // Stops the program when size, taken as a signed 32-bit number, is below 1
  // or not a power of two. With scale the outputs are divided by size.
  // Throws std::bad_alloc when the table cannot be allocated.
  explicit FFT1D(uint64_t size, bool scale = false);

  // The transform of in[0..size) into out[0..size). Allocates nothing.
  // REQUIRES: out and in do not overlap.
  void fft1d(Complex<T>* out, const Complex<T>* in) const;

  uint64_t size() const { return size_; }
  const Complex<T>* twiddles() const { return twiddles_.data(); }

 private:
  uint64_t size_;
  bool scale_;
  AlignedArray<Complex<T>> twiddles_;
  workload_internal::FFTStep<T> step_;
};

#endif  // CORVALANE_WORKLOAD_FFT_H_
