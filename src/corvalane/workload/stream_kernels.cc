/*
 * Implements the four stream kernels as a blocked loop of eight followed by a scalar tail. The
 * triad body is compiled into a baseline copy and, where the build allows, an FMA-targeted copy,
 * and stream_triad caches on its first call which copy the processor can run.
 */
#include "corvalane/workload/stream_kernels.h"

#include <cmath>
#include <cstring>

#include "base/cpu_dispatch.h"

// Each kernel handles eight floats per step, a fixed-length inner loop the
// compiler turns into vector instructions, and then a scalar tail.

namespace {

constexpr size_t kStep = 8;

// Shared body of both triad copies, so both copies make the same sequence of std::fma calls.
CV_KERNEL_INLINE void triad_body(const float* __restrict a,
                                 const float* __restrict b,
                                 float* __restrict c,
                                 float s,
                                 size_t n) {
  size_t i = 0;
  // With n = 20, two steps cover elements 0 to 15 and the tail loop does 16 to 19.
  for (; i + kStep <= n; i += kStep) {
    for (size_t j = 0; j < kStep; ++j)
      c[i + j] = std::fma(s, a[i + j], b[i + j]);
  }
  for (; i < n; ++i)
    c[i] = std::fma(s, a[i], b[i]);
}

}  // namespace

void stream_copy(const float* __restrict a, float* __restrict c, size_t n) {
  // An empty call returns before memcpy, so its pointers are never used and may be null.
  if (n == 0)
    return;
  std::memcpy(c, a, n * sizeof(float));
}

void stream_scale(const float* __restrict a, float* __restrict c, float s, size_t n) {
  size_t i = 0;
  for (; i + kStep <= n; i += kStep) {
    for (size_t j = 0; j < kStep; ++j)
      c[i + j] = s * a[i + j];
  }
  for (; i < n; ++i)
    c[i] = s * a[i];
}

void stream_add(const float* __restrict a,
                const float* __restrict b,
                float* __restrict c,
                size_t n) {
  size_t i = 0;
  for (; i + kStep <= n; i += kStep) {
    for (size_t j = 0; j < kStep; ++j)
      c[i + j] = a[i + j] + b[i + j];
  }
  for (; i < n; ++i)
    c[i] = a[i] + b[i];
}

void stream_triad(const float* __restrict a,
                  const float* __restrict b,
                  float* __restrict c,
                  float s,
                  size_t n) {
  using TriadKernel = void (*)(const float*, const float*, float*, float, size_t);
  // A function-local static is initialized once and thread-safely, so the processor check runs
  // only on the first call.
  static const TriadKernel kernel = [] {
#if CV_HAVE_FMA_VARIANT
    if (cpu::has_fma())
      return &workload_internal::stream_triad_fma;
#endif
    return &workload_internal::stream_triad_baseline;
  }();
  kernel(a, b, c, s, n);
}

namespace workload_internal {

void stream_triad_baseline(const float* __restrict a,
                           const float* __restrict b,
                           float* __restrict c,
                           float s,
                           size_t n) {
  // std::fma rounds only once in both copies, so the baseline and FMA results match bit for bit.
  triad_body(a, b, c, s, n);
}

#if CV_HAVE_FMA_VARIANT
CV_TARGET_FMA void stream_triad_fma(const float* __restrict a,
                                    const float* __restrict b,
                                    float* __restrict c,
                                    float s,
                                    size_t n) {
  triad_body(a, b, c, s, n);
}
#endif

}  // namespace workload_internal
