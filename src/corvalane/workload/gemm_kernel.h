#ifndef CORVALANE_WORKLOAD_GEMM_KERNEL_H_
#define CORVALANE_WORKLOAD_GEMM_KERNEL_H_

#include <cstdint>

#include "base/cpu_dispatch.h"

// c becomes c + a * b^T for n x n matrices given as row tables:
// c[i][j] += sum over k of a[i][k] * b[j][k], so b is read by rows. The loops
// are blocked by `block` (cut at n, so any n and any block above zero work).
// The innermost loop runs over 128-bit vectors with two accumulators and
// fused multiply-adds, the remainder one element at a time; the sum is formed
// in that order. Safe on any thread for matrices no other thread writes.
// REQUIRES: block > 0.
template <typename T>
void gemm_block_kernel(T** a, T** b, T** c, uint64_t n, uint64_t block);

namespace workload_internal {

template <typename T>
using GEMMKernel = void (*)(T** a, T** b, T** c, uint64_t n, uint64_t block);

// The compiled copies behind gemm_block_kernel. The baseline copy is NEON on
// AArch64 (which fuses) and SSE2 on x86_64, where the vector part multiplies
// and adds separately since SSE2 has no fused form; the _fma copy exists only
// where CV_HAVE_FMA_VARIANT is 1 and may run only when cpu::has_fma(). With
// inputs whose products and partial sums are exact (as the workload's are)
// all copies give identical results.
template <typename T>
void gemm_block_kernel_baseline(T** a, T** b, T** c, uint64_t n, uint64_t block);
// The target is declared here: a template takes it from its first
// declaration.
template <typename T>
CV_TARGET_FMA void gemm_block_kernel_fma(T** a, T** b, T** c, uint64_t n, uint64_t block);

}  // namespace workload_internal

#endif  // CORVALANE_WORKLOAD_GEMM_KERNEL_H_
