#ifndef CORVALANE_WORKLOAD_STREAM_KERNELS_H_
#define CORVALANE_WORKLOAD_STREAM_KERNELS_H_

#include <cstddef>

// The four memory-bandwidth kernels over float arrays of n elements (n may be
// 0). The arrays must not overlap. Any thread may call them on its own arrays.

// c[i] = a[i]
void stream_copy(const float* __restrict a, float* __restrict c, size_t n);
// c[i] = s * a[i]
void stream_scale(const float* __restrict a, float* __restrict c, float s, size_t n);
// c[i] = a[i] + b[i]
void stream_add(const float* __restrict a,
                const float* __restrict b,
                float* __restrict c,
                size_t n);
// c[i] = b[i] + s * a[i], as one fused multiply-add.
void stream_triad(const float* __restrict a,
                  const float* __restrict b,
                  float* __restrict c,
                  float s,
                  size_t n);

namespace workload_internal {
// The two compiled copies of stream_triad; stream_triad picks one. Exposed so
// tests can show they agree. stream_triad_fma exists only where
// CV_HAVE_FMA_VARIANT is 1 and may run only when cpu::has_fma()
// (base/cpu_dispatch.h).
void stream_triad_baseline(const float* __restrict a,
                           const float* __restrict b,
                           float* __restrict c,
                           float s,
                           size_t n);
void stream_triad_fma(const float* __restrict a,
                      const float* __restrict b,
                      float* __restrict c,
                      float s,
                      size_t n);
}  // namespace workload_internal

#endif  // CORVALANE_WORKLOAD_STREAM_KERNELS_H_
