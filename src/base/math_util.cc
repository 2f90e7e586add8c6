/*
 * Computes the Euclidean distance between float vectors through a kernel chosen once per process
 * from the CPU's features, and the median of a list of doubles.
 */
#include "base/math_util.h"

#include <algorithm>
#include <cmath>

#include "base/cpu_dispatch.h"

namespace {

// The fused multiply-adds are written out: the build forbids the compiler
// from fusing on its own, so both copies round identically everywhere.
CV_KERNEL_INLINE float distance_body(const float* a, const float* b, size_t n) {
  float sum = 0.0f;
  for (size_t i = 0; i < n; ++i) {
    float d = a[i] - b[i];
    // Each step rounds once: a = {3, 0}, b = {0, 4} sums 9, then 25, and the function returns 5.
    sum = std::fmaf(d, d, sum);
  }
  return std::sqrt(sum);
}

using DistanceKernel = float (*)(const float*, const float*, size_t);

DistanceKernel chosen_distance() {
#if CV_HAVE_FMA_VARIANT
  if (cpu::has_fma())
    return base_internal::distance_fma;
#endif
  return base_internal::distance_portable;
}

}  // namespace

namespace base_internal {

float distance_portable(const float* a, const float* b, size_t n) {
  return distance_body(a, b, n);
}

#if CV_HAVE_FMA_VARIANT
CV_TARGET_FMA float distance_fma(const float* a, const float* b, size_t n) {
  return distance_body(a, b, n);
}
#endif

}  // namespace base_internal

float distance(const float* a, const float* b, size_t n) {
  // Chosen on the first call only; a static local is initialised once even with concurrent
  // callers.
  static const DistanceKernel kernel = chosen_distance();
  return kernel(a, b, n);
}

double median(const std::vector<double>& values) {
  std::vector<double> sorted(values);
  std::sort(sorted.begin(), sorted.end());
  const size_t mid = sorted.size() / 2;
  // An even count averages the two middle values: {4, 1, 3, 2} sorts to 1, 2, 3, 4 and gives 2.5.
  if (sorted.size() % 2 == 0)
    return (sorted[mid - 1] + sorted[mid]) / 2.0;
  return sorted[mid];
}
