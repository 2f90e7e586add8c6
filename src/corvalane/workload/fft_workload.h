#ifndef CORVALANE_WORKLOAD_FFT_WORKLOAD_H_
#define CORVALANE_WORKLOAD_FFT_WORKLOAD_H_

#include <cstdint>
#include <vector>

#include "base/aligned_array.h"
#include "corvalane/workload/fft.h"
#include "corvalane/workload/workload.h"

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
  FFT1DWorkload(const WorkloadParameters* params,
                const WorkloadOptions* options,
                uint64_t size,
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
  // One per thread, written only by that thread's worker(), each at least
  // AlignedArray::kWorkerSpacing from the next (AlignedArray::for_one_worker).
  std::vector<AlignedArray<Complex<T>>> outputs_;
  FFT1D<T> plan_;
};

// The flop count of one thread's pass over size points in blocks of n:
// trunc(log2(n) x n x blocks x 5), with log2 taken as ln(n) x 1/ln(2) in
// double, which for n = 4096 is just below 12: 125,829,119 for 2,097,152
// points, not 125,829,120.
uint64_t fft_work(uint64_t size, uint64_t n);

#endif  // CORVALANE_WORKLOAD_FFT_WORKLOAD_H_
