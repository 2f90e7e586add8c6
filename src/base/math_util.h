#ifndef BASE_MATH_UTIL_H_
#define BASE_MATH_UTIL_H_

#include <cmath>
#include <concepts>
#include <cstddef>
#include <vector>

// Numeric helpers shared by the workloads and drivers. Stateless; safe on any
// thread.

// Euclidean distance of the first n elements of a and b, in single precision:
// the squared differences are accumulated with fused multiply-adds, then
// square-rooted. n == 0 gives 0. The result is the same on every machine; on
// x86_64 processors with FMA units a variant using them is chosen at run time.
float distance(const float* a, const float* b, size_t n);

// Sample standard deviation (divisor n - 1). An empty vector gives 0 and a
// single value NaN; callers that care pass two or more values.
template <std::floating_point T>
double standard_deviation(const std::vector<T>& values) {
  const size_t n = values.size();
  T sum = 0;
  for (T v : values)
    sum += v;
  const T mean = sum / static_cast<T>(n);
  std::vector<T> squares;
  squares.reserve(n);
  for (T v : values)
    squares.push_back((v - mean) * (v - mean));
  T total = 0;
  for (T s : squares)
    total += s;
  // n - 1 wraps for an empty vector, so 0 is divided by a huge count.
  return std::sqrt(static_cast<double>(total) / static_cast<double>(n - 1));
}

// Median of a non-empty vector: the middle element of a sorted copy, or the
// mean of the two middle elements for an even count.
double median(const std::vector<double>& values);

namespace base_internal {

// The two compiled copies behind distance(), exposed so tests can compare
// them; they produce identical results. distance_fma exists only where
// CV_HAVE_FMA_VARIANT is 1 (base/cpu_dispatch.h) and may run only when
// cpu::has_fma().
float distance_portable(const float* a, const float* b, size_t n);
float distance_fma(const float* a, const float* b, size_t n);

}  // namespace base_internal

#endif  // BASE_MATH_UTIL_H_
