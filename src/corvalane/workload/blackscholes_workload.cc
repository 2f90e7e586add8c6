/*
 * Prices European options in single precision with the closed-form formula. The constructor fills
 * one Batch per thread with random inputs, and each worker prices its own batch. Workers reach the
 * pricing loop through kernels(), which picks the FMA-targeted or the baseline copy once per
 * process. compute_work counts options as threads times count. The public blackscholes() goes
 * through the same selection for a single option.
 */
#include "corvalane/workload/blackscholes_workload.h"

#include <cmath>

#include "base/cpu_dispatch.h"
#include "base/mersenne_twister.h"

namespace {

// In the workload's batches T is at least 0.5, so v*sqrt(T) is at least about 1.41 and the divisor
// of d1 is never zero.
constexpr float kVolatility = 2.0f;

// Tail probability of |d| under the standard normal distribution.
CV_KERNEL_INLINE float tail(float d) {
  // A polynomial in k = 1/(1 + 0.2316419|d|), scaled by the normal density factor 0.3989423 =
  // 1/sqrt(2*pi). At d = 0, k is 1 and the result is about 0.5.
  const float k = 1.0f / (1.0f + 0.2316419f * std::fabs(d));
  const float poly =
      k *
      (0.31938154f + k * (-0.35656378f + k * (1.7814779f + k * (-1.8212559f + k * 1.3302745f))));
  return 0.3989423f * std::exp(-d * d * 0.5f) * poly;
}

CV_KERNEL_INLINE void
price(float* first, float* second, float S, float X, float T, float r, float v) {
  const float v_sqrt_t = v * std::sqrt(T);
  // d1 = (ln(S/X) + (r + v*v/2)T) / (v*sqrt(T)), nested as two fma calls. With the workload's
  // inputs S/X is always 1.25, so for T = 1, r = 0.1 and v = 2 this gives (0.223 + 2.1) / 2 =
  // 1.162, and d2 = -0.838.
  const float d1 = std::fma(std::fma(v * v, 0.5f, r), T, std::log(S / X)) / v_sqrt_t;
  const float d2 = d1 - v_sqrt_t;
  const float disc = X * std::exp(-r * T);
  const float w1 = tail(d1);
  const float w2 = tail(d2);
  // tail gives the mass beyond |d|, so N(d) is 1 - tail for positive d and tail otherwise, and
  // N(-d) mirrors it. At d = 0 both branches pick w, which is about 0.5, so using > here and >=
  // below does not change the result.
  const float n_d1 = d1 > 0.0f ? 1.0f - w1 : w1;
  const float n_d2 = d2 > 0.0f ? 1.0f - w2 : w2;
  const float n_minus_d1 = d1 >= 0.0f ? w1 : 1.0f - w1;
  const float n_minus_d2 = d2 >= 0.0f ? w2 : 1.0f - w2;
  *first = disc * n_minus_d2 - S * n_minus_d1;
  *second = S * n_d1 - disc * n_d2;
}

CV_KERNEL_INLINE void price_batch(BlackScholesWorkload::Batch& batch, float v) {
  float* first = batch.first.data();
  float* second = batch.second.data();
  const float* S = batch.S.data();
  const float* X = batch.X.data();
  const float* T = batch.T.data();
  const float* r = batch.r.data();
  // Each step reads the four inputs at index i and writes only first[i] and second[i]. A count of
  // 0 writes nothing.
  for (uint32_t i = 0; i < batch.count; ++i)
    price(&first[i], &second[i], S[i], X[i], T[i], r[i], v);
}

// The two kernels of this workload, chosen once.
struct Kernels {
  void (*price_one)(float*, float*, float, float, float, float, float);
  void (*price_batch)(BlackScholesWorkload::Batch&, float);
};

const Kernels& kernels() {
  // The function-local static is initialized once, under the language's thread-safe static
  // initialization, so later calls reuse the same pair without probing the CPU again.
  static const Kernels chosen = [] {
#if CV_HAVE_FMA_VARIANT
    // The FMA copies are compiled only when CV_HAVE_FMA_VARIANT is set, and they are chosen only
    // when the running CPU reports FMA. Otherwise both pointers go to the baseline copies.
    if (cpu::has_fma()) {
      return Kernels{workload_internal::blackscholes_fma,
                     workload_internal::blackscholes_batch_fma};
    }
#endif
    return Kernels{workload_internal::blackscholes_baseline,
                   workload_internal::blackscholes_batch_baseline};
  }();
  return chosen;
}

}  // namespace

void blackscholes(float* first, float* second, float S, float X, float T, float r, float v) {
  kernels().price_one(first, second, S, X, T, r, v);
}

// Alignment 1, as the buffers have always had: the kernel reads them one
// float at a time.
BlackScholesWorkload::Batch::Batch(uint32_t n)
    : count(n), first(n, 1), second(n, 1), S(n, 1), X(n, 1), T(n, 1), r(n, 1) {}

Workload* BlackScholesWorkload::factory(const WorkloadParameters* params,
                                        const WorkloadOptions* options) {
  switch (options->size_class) {
    case 0:
      return new BlackScholesWorkload(params, options, 500000);
    case 1:
      return new BlackScholesWorkload(params, options, 1000000);
  }
  return nullptr;
}

BlackScholesWorkload::BlackScholesWorkload(const WorkloadParameters* params,
                                           const WorkloadOptions* options,
                                           uint32_t count)
    : Workload(params, options, &Workload::processor_governor), count_(count) {
  // Reserving first keeps emplace_back from reallocating. Each Batch is therefore built once in
  // place, and the reference it returns stays valid while its inputs are filled.
  batches_.reserve(thread_count());
  for (int tid = 0; tid < thread_count(); ++tid) {
    // The outputs stay untouched until the worker thread writes them.
    Batch& batch = batches_.emplace_back(count);
    for (uint32_t i = 0; i < count; ++i) {
      // genrand_real1 returns values in [0, 1], so S spans [1, 101] and T spans [0.5, 1.5], and X
      // is always 0.8 S. The values come from the shared generator, so they depend on whatever
      // drew from it earlier.
      batch.S[i] = static_cast<float>(std::fma(100.0, genrand_real1(), 1.0));
      batch.X[i] = batch.S[i] * 0.8f;
      batch.T[i] = static_cast<float>(genrand_real1() + 0.5);
      batch.r[i] = 0.1f;
    }
  }
}

BlackScholesWorkload::~BlackScholesWorkload() = default;

void BlackScholesWorkload::worker(int tid) {
  kernels().price_batch(batches_[tid], kVolatility);
}

uint64_t BlackScholesWorkload::compute_work() const {
  // E.g. 4 threads at 500,000 options each give 2,000,000.
  return static_cast<uint64_t>(thread_count()) * count_;
}

namespace workload_internal {

void blackscholes_batch_baseline(BlackScholesWorkload::Batch& batch, float v) {
  price_batch(batch, v);
}

void blackscholes_baseline(float* first,
                           float* second,
                           float S,
                           float X,
                           float T,
                           float r,
                           float v) {
  price(first, second, S, X, T, r, v);
}

#if CV_HAVE_FMA_VARIANT
CV_TARGET_FMA void blackscholes_batch_fma(BlackScholesWorkload::Batch& batch, float v) {
  price_batch(batch, v);
}

CV_TARGET_FMA void
blackscholes_fma(float* first, float* second, float S, float X, float T, float r, float v) {
  price(first, second, S, X, T, r, v);
}
#endif

}  // namespace workload_internal
