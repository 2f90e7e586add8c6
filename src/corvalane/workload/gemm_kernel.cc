#include "corvalane/workload/gemm_kernel.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "base/check.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#else
#error "the GEMM kernel is written for x86_64 and AArch64"
#endif

namespace {

// Vector operations on one 128-bit register of T, one struct per compiled
// copy. The width is part of what the workload measures: never wider.
//   zero, load (unaligned), add, madd(a, b, acc) = acc + a * b,
//   sum(v): the lanes added as (l0 + l2) + (l1 + l3) for four lanes.
#if defined(__x86_64__)

struct Sse2Float {
  using V = __m128;
  static constexpr uint64_t kLanes = 4;
  static V zero() { return _mm_setzero_ps(); }
  static V load(const float* p) { return _mm_loadu_ps(p); }
  static V add(V x, V y) { return _mm_add_ps(x, y); }
  static V madd(V x, V y, V acc) { return _mm_add_ps(_mm_mul_ps(x, y), acc); }
  static float sum(V v) {
    const V pair = _mm_add_ps(v, _mm_movehl_ps(v, v));
    return _mm_cvtss_f32(_mm_add_ss(pair, _mm_shuffle_ps(pair, pair, 1)));
  }
};

struct Sse2Double {
  using V = __m128d;
  static constexpr uint64_t kLanes = 2;
  static V zero() { return _mm_setzero_pd(); }
  static V load(const double* p) { return _mm_loadu_pd(p); }
  static V add(V x, V y) { return _mm_add_pd(x, y); }
  static V madd(V x, V y, V acc) { return _mm_add_pd(_mm_mul_pd(x, y), acc); }
  static double sum(V v) { return _mm_cvtsd_f64(_mm_add_sd(v, _mm_unpackhi_pd(v, v))); }
};

// The FMA copies differ only in madd; still 128-bit (VEX-encoded) vectors.
struct FmaFloat : Sse2Float {
  CV_TARGET_FMA static V madd(V x, V y, V acc) { return _mm_fmadd_ps(x, y, acc); }
};

struct FmaDouble : Sse2Double {
  CV_TARGET_FMA static V madd(V x, V y, V acc) { return _mm_fmadd_pd(x, y, acc); }
};

template <typename T>
using BaselineOps = std::conditional_t<std::is_same_v<T, float>, Sse2Float, Sse2Double>;
template <typename T>
using FusedOps = std::conditional_t<std::is_same_v<T, float>, FmaFloat, FmaDouble>;

#else  // __aarch64__

struct NeonFloat {
  using V = float32x4_t;
  static constexpr uint64_t kLanes = 4;
  static V zero() { return vdupq_n_f32(0.0f); }
  static V load(const float* p) { return vld1q_f32(p); }
  static V add(V x, V y) { return vaddq_f32(x, y); }
  static V madd(V x, V y, V acc) { return vfmaq_f32(acc, x, y); }
  static float sum(V v) {
    const float32x2_t pair = vadd_f32(vget_low_f32(v), vget_high_f32(v));
    return vget_lane_f32(pair, 0) + vget_lane_f32(pair, 1);
  }
};

struct NeonDouble {
  using V = float64x2_t;
  static constexpr uint64_t kLanes = 2;
  static V zero() { return vdupq_n_f64(0.0); }
  static V load(const double* p) { return vld1q_f64(p); }
  static V add(V x, V y) { return vaddq_f64(x, y); }
  static V madd(V x, V y, V acc) { return vfmaq_f64(acc, x, y); }
  static double sum(V v) { return vgetq_lane_f64(v, 0) + vgetq_lane_f64(v, 1); }
};

template <typename T>
using BaselineOps = std::conditional_t<std::is_same_v<T, float>, NeonFloat, NeonDouble>;

#endif

// s + x[0..len) . y[0..len): two accumulators of one vector each per step,
// added together, their lanes summed and added to s; then the remaining
// elements one at a time, fused.
template <typename T, typename Ops>
inline T dot(const T* x, const T* y, uint64_t len, T s) {
  constexpr uint64_t kLanes = Ops::kLanes;
  typename Ops::V acc0 = Ops::zero();
  typename Ops::V acc1 = Ops::zero();
  uint64_t k = 0;
  for (; k + 2 * kLanes <= len; k += 2 * kLanes) {
    acc0 = Ops::madd(Ops::load(x + k), Ops::load(y + k), acc0);
    acc1 = Ops::madd(Ops::load(x + k + kLanes), Ops::load(y + k + kLanes), acc1);
  }
  s = s + Ops::sum(Ops::add(acc0, acc1));
  for (; k < len; ++k)
    s = std::fma(x[k], y[k], s);
  return s;
}

template <typename T, typename Ops>
inline void block_kernel(T** a, T** b, T** c, uint64_t n, uint64_t block) {
  CV_CHECK(block > 0);
  for (uint64_t ii = 0; ii < n; ii += block) {
    const uint64_t i_end = std::min(ii + block, n);
    for (uint64_t jj = 0; jj < n; jj += block) {
      const uint64_t j_end = std::min(jj + block, n);
      for (uint64_t kk = 0; kk < n; kk += block) {
        const uint64_t len = std::min(kk + block, n) - kk;
        for (uint64_t i = ii; i < i_end; ++i) {
          const T* row_a = a[i] + kk;
          T* row_c = c[i];
          for (uint64_t j = jj; j < j_end; ++j) {
            row_c[j] = dot<T, Ops>(row_a, b[j] + kk, len, row_c[j]);
          }
        }
      }
    }
  }
}

template <typename T>
workload_internal::GEMMKernel<T> chosen_kernel() {
#if CV_HAVE_FMA_VARIANT
  static const workload_internal::GEMMKernel<T> kernel =
      cpu::has_fma() ? &workload_internal::gemm_block_kernel_fma<T>
                     : &workload_internal::gemm_block_kernel_baseline<T>;
  return kernel;
#else
  return &workload_internal::gemm_block_kernel_baseline<T>;
#endif
}

}  // namespace

namespace workload_internal {

// The vector operations are inlined into these copies by flattening: an
// FMA-target operation cannot be inlined into a shared body compiled for the
// baseline, only into a caller that has the FMA target itself.
template <typename T>
[[gnu::flatten]] void gemm_block_kernel_baseline(T** a, T** b, T** c, uint64_t n, uint64_t block) {
  block_kernel<T, BaselineOps<T>>(a, b, c, n, block);
}

#if CV_HAVE_FMA_VARIANT
template <typename T>
[[gnu::flatten]] CV_TARGET_FMA void gemm_block_kernel_fma(T** a,
                                                          T** b,
                                                          T** c,
                                                          uint64_t n,
                                                          uint64_t block) {
  block_kernel<T, FusedOps<T>>(a, b, c, n, block);
}

template void gemm_block_kernel_fma<float>(float**, float**, float**, uint64_t, uint64_t);
template void gemm_block_kernel_fma<double>(double**, double**, double**, uint64_t, uint64_t);
#endif

template void gemm_block_kernel_baseline<float>(float**, float**, float**, uint64_t, uint64_t);
template void gemm_block_kernel_baseline<double>(double**, double**, double**, uint64_t, uint64_t);

}  // namespace workload_internal

template <typename T>
void gemm_block_kernel(T** a, T** b, T** c, uint64_t n, uint64_t block) {
  chosen_kernel<T>()(a, b, c, n, block);
}

template void gemm_block_kernel<float>(float**, float**, float**, uint64_t, uint64_t);
template void gemm_block_kernel<double>(double**, double**, double**, uint64_t, uint64_t);
