#ifndef CORVALANE_WORKLOAD_BLACKSCHOLES_WORKLOAD_H_
#define CORVALANE_WORKLOAD_BLACKSCHOLES_WORKLOAD_H_

#include <cstdint>
#include <vector>

#include "base/aligned_array.h"
#include "corvalane/workload/workload.h"

// Prices one European option in single precision with the closed-form
// Black-Scholes formula (the normal distribution by the five-term polynomial
// of Abramowitz and Stegun 26.2.17): put into *first, call into *second.
// S spot, X strike, T years to expiry, r risk-free rate, v volatility.
void blackscholes(float* first, float* second, float S, float X, float T, float r, float v);

// "BlackScholes" (2001): every thread prices its own batch of options, all at
// volatility 2.0. The inputs are drawn from the process-wide Mersenne Twister
// on the constructing thread, thread 0's batch first.
class BlackScholesWorkload : public Workload {
 public:
  // 500,000 options per thread for size class 0, 1,000,000 for 1; null
  // for any other size class. Throws std::bad_alloc when the batches cannot
  // be allocated.
  static Workload* factory(const WorkloadParameters* params, const WorkloadOptions* options);

  BlackScholesWorkload(const WorkloadParameters* params,
                       const WorkloadOptions* options,
                       uint32_t count);
  ~BlackScholesWorkload() override;

  WorkloadUnit units() const override { return kWorkloadUnitNodesPerSecond; }
  void reset() override {}
  void worker(int tid) override;
  // Options priced per iteration: threads x count.
  uint64_t compute_work() const override;

  // One thread's options: outputs first (put) and second (call), inputs S, X,
  // T and r, count floats each.
  struct Batch {
    explicit Batch(uint32_t n);

    uint32_t count;
    AlignedArray<float> first;
    AlignedArray<float> second;
    AlignedArray<float> S;
    AlignedArray<float> X;
    AlignedArray<float> T;
    AlignedArray<float> r;
  };

  uint32_t count() const { return count_; }
  const Batch& batch(int tid) const { return batches_[tid]; }

 private:
  uint32_t count_;
  std::vector<Batch> batches_;
};

namespace workload_internal {
// The two compiled copies of the batch loop and of blackscholes; the public
// entry points pick one. The _fma copies exist only where CV_HAVE_FMA_VARIANT
// is 1 and may run only when cpu::has_fma() (base/cpu_dispatch.h).
void blackscholes_batch_baseline(BlackScholesWorkload::Batch& batch, float v);
void blackscholes_batch_fma(BlackScholesWorkload::Batch& batch, float v);
void blackscholes_baseline(float* first,
                           float* second,
                           float S,
                           float X,
                           float T,
                           float r,
                           float v);
void blackscholes_fma(float* first, float* second, float S, float X, float T, float r, float v);
}  // namespace workload_internal

#endif  // CORVALANE_WORKLOAD_BLACKSCHOLES_WORKLOAD_H_
