#include "corvalane/workload/blackscholes_workload.h"

#include <cmath>

#include "base/alloc.h"
#include "base/check.h"
#include "base/mersenne_twister.h"
#include "corvalane/workload/fma_dispatch.h"

namespace {

constexpr float kVolatility = 2.0f;

// Tail probability of |d| under the standard normal distribution.
CV_KERNEL_INLINE float tail(float d) {
  const float k = 1.0f / (1.0f + 0.2316419f * std::fabs(d));
  const float poly =
      k * (0.31938154f + k * (-0.35656378f + k * (1.7814779f + k * (-1.8212559f + k * 1.3302745f))));
  return 0.3989423f * std::exp(-d * d * 0.5f) * poly;
}

CV_KERNEL_INLINE void price(float* first, float* second, float S, float X, float T, float r,
                            float v) {
  const float v_sqrt_t = v * std::sqrt(T);
  const float d1 = std::fma(std::fma(v * v, 0.5f, r), T, std::log(S / X)) / v_sqrt_t;
  const float d2 = d1 - v_sqrt_t;
  const float disc = X * std::exp(-r * T);
  const float w1 = tail(d1);
  const float w2 = tail(d2);
  const float n_d1 = d1 > 0.0f ? 1.0f - w1 : w1;
  const float n_d2 = d2 > 0.0f ? 1.0f - w2 : w2;
  const float n_minus_d1 = d1 >= 0.0f ? w1 : 1.0f - w1;
  const float n_minus_d2 = d2 >= 0.0f ? w2 : 1.0f - w2;
  *first = disc * n_minus_d2 - S * n_minus_d1;
  *second = S * n_d1 - disc * n_d2;
}

CV_KERNEL_INLINE void price_batch(const BlackScholesWorkload::Batch& batch, float v) {
  for (uint32_t i = 0; i < batch.count; ++i) {
    price(&batch.first[i], &batch.second[i], batch.S[i], batch.X[i], batch.T[i], batch.r[i], v);
  }
}

float* alloc_floats(uint32_t n) {
  void* block = cv_alloc_impl(static_cast<size_t>(n) * sizeof(float), 1);
  CV_CHECK(block != nullptr);
  return static_cast<float*>(block);
}

}  // namespace

void blackscholes(float* first, float* second, float S, float X, float T, float r, float v) {
#if CV_HAVE_FMA_VARIANT
  if (fma_variant_usable()) {
    internal::blackscholes_fma(first, second, S, X, T, r, v);
    return;
  }
#endif
  internal::blackscholes_baseline(first, second, S, X, T, r, v);
}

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
                                           const WorkloadOptions* options, uint32_t count)
    : Workload(params, options, &Workload::processor_governor), count_(count) {
  batches_.reserve(thread_count());
  for (int tid = 0; tid < thread_count(); ++tid) {
    auto* batch = new Batch;
    batches_.push_back(batch);
    batch->count = count;
    // The outputs stay untouched until the worker thread writes them.
    batch->first = alloc_floats(count);
    batch->second = alloc_floats(count);
    batch->S = alloc_floats(count);
    batch->X = alloc_floats(count);
    batch->T = alloc_floats(count);
    batch->r = alloc_floats(count);
    for (uint32_t i = 0; i < count; ++i) {
      batch->S[i] = static_cast<float>(std::fma(100.0, genrand_real1(), 1.0));
      batch->X[i] = batch->S[i] * 0.8f;
      batch->T[i] = static_cast<float>(genrand_real1() + 0.5);
      batch->r[i] = 0.1f;
    }
  }
}

BlackScholesWorkload::~BlackScholesWorkload() {
  for (Batch* batch : batches_) {
    cv_free(batch->first);
    cv_free(batch->second);
    cv_free(batch->S);
    cv_free(batch->X);
    cv_free(batch->T);
    cv_free(batch->r);
    delete batch;
  }
}

void BlackScholesWorkload::worker(int tid) {
  const Batch& batch = *batches_[tid];
#if CV_HAVE_FMA_VARIANT
  if (fma_variant_usable()) {
    internal::blackscholes_batch_fma(batch, kVolatility);
    return;
  }
#endif
  internal::blackscholes_batch_baseline(batch, kVolatility);
}

uint64_t BlackScholesWorkload::compute_work() const {
  return static_cast<uint64_t>(thread_count()) * count_;
}

namespace internal {

void blackscholes_batch_baseline(const BlackScholesWorkload::Batch& batch, float v) {
  price_batch(batch, v);
}

void blackscholes_baseline(float* first, float* second, float S, float X, float T, float r,
                           float v) {
  price(first, second, S, X, T, r, v);
}

#if CV_HAVE_FMA_VARIANT
CV_TARGET_FMA void blackscholes_batch_fma(const BlackScholesWorkload::Batch& batch, float v) {
  price_batch(batch, v);
}

CV_TARGET_FMA void blackscholes_fma(float* first, float* second, float S, float X, float T,
                                    float r, float v) {
  price(first, second, S, X, T, r, v);
}
#endif

}  // namespace internal
