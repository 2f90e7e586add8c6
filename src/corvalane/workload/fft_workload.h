#ifndef CORVALANE_WORKLOAD_FFT_WORKLOAD_H_
#define CORVALANE_WORKLOAD_FFT_WORKLOAD_H_

#include <cstdint>
#include <vector>

#include "base/aligned_array.h"
#include "base/cpu_dispatch.h"
#include "corvalane/workload/workload.h"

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
using FFTStep = void (*)(Complex<T>* x, const Complex<T>* twiddles, uint64_t length,
                         uint64_t stride);

// The two compiled copies of the pass; FFT1D picks one. The _fma copy exists
// only where CV_HAVE_FMA_VARIANT is 1 and may run only when cpu::has_fma().
// Both give bit-identical results. The target is declared here because a
// template takes it from its first declaration.
template <typename T>
void fft_step_baseline(Complex<T>* x, const Complex<T>* twiddles, uint64_t length,
                       uint64_t stride);
template <typename T>
CV_TARGET_FMA void fft_step_fma(Complex<T>* x, const Complex<T>* twiddles, uint64_t length,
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

// "SFFT" (2007, float) and "DFFT" (2008, double): every thread transforms the
// whole signal in consecutive blocks of n points, each block's result
// overwriting the thread's own buffer. The signal and the plan are shared
// read-only.
template <typename T>
class FFT1DWorkload : public Workload {
 public:
  // 2,097,152 points for size class 0, 8,388,608 for 1, blocks of 4096; null
  // for any other size class.
  static Workload* factory(const WorkloadParameters* params, const WorkloadOptions* options);

  // Throws std::bad_alloc when memory runs out; stops the program when n is
  // not a power of two (see FFT1D).
  FFT1DWorkload(const WorkloadParameters* params, const WorkloadOptions* options, uint64_t size,
                uint64_t n);
  ~FFT1DWorkload() override;

  WorkloadUnit units() const override { return kWorkloadUnitFlops; }
  void reset() override {}
  // Transforms the whole blocks of the signal; a tail shorter than n is not
  // read.
  void worker(int tid) override;
  uint64_t compute_work() const override;

  // Writes the signal: point i is (sin(11 x 2 pi i / size),
  // sin(11 x 2 pi (size + i) / size)), for float with the single-precision
  // rounding steps of the constructor.
  virtual void load_test_data();

  const Complex<T>* signal() const { return signal_.data(); }
  const Complex<T>* output(int tid) const { return outputs_[tid].data(); }
  const FFT1D<T>& plan() const { return plan_; }

 private:
  uint64_t size_;
  uint64_t n_;
  AlignedArray<Complex<T>> signal_;
  // One per thread, written only by that thread's worker().
  std::vector<AlignedArray<Complex<T>>> outputs_;
  FFT1D<T> plan_;
};

// The flop count of one thread's pass over size points in blocks of n:
// trunc(log2(n) x n x blocks x 5), with log2 taken as ln(n) x 1/ln(2) in
// double, which for n = 4096 is just below 12: 125,829,119 for 2,097,152
// points, not 125,829,120.
uint64_t fft_work(uint64_t size, uint64_t n);

#endif  // CORVALANE_WORKLOAD_FFT_WORKLOAD_H_
