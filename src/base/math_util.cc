#include "base/math_util.h"

#include <cmath>

namespace internal {

// The fused multiply-adds are written out: the build forbids the compiler
// from fusing on its own, so both forms round identically everywhere.
float distance_portable(const float* a, const float* b, size_t n) {
  float sum = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    float d = a[i] - b[i];
    sum = std::fmaf(d, d, sum);
  }
  return std::sqrt(sum);
}

#if defined(__x86_64__)

// Same loop; with the fma target std::fmaf becomes one instruction instead of
// a library call.
__attribute__((target("fma"))) float distance_fma(const float* a, const float* b, size_t n) {
  float sum = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    float d = a[i] - b[i];
    sum = std::fmaf(d, d, sum);
  }
  return std::sqrt(sum);
}

bool cpu_has_fma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma");
}

#else

// Other architectures fuse in their baseline instruction set.
float distance_fma(const float* a, const float* b, size_t n) { return distance_portable(a, b, n); }

bool cpu_has_fma() { return true; }

#endif

}  // namespace internal

float distance(const float* a, const float* b, size_t n) {
  using Impl = float (*)(const float*, const float*, size_t);
  static const Impl impl =
      internal::cpu_has_fma() ? internal::distance_fma : internal::distance_portable;
  return impl(a, b, n);
}
