#ifndef CORVALANE_WORKLOAD_GEMM_WORKLOAD_H_
#define CORVALANE_WORKLOAD_GEMM_WORKLOAD_H_

#include <cstdint>
#include <vector>

#include "base/aligned_array.h"
#include "base/cpu_dispatch.h"
#include "corvalane/workload/workload.h"

// c becomes c + a * b^T for n x n matrices given as row tables:
// c[i][j] += sum over k of a[i][k] * b[j][k], so b is read by rows. The loops
// are blocked by `block` (cut at n, so any n and any block above zero work).
// The innermost loop runs over 128-bit vectors with two accumulators and
// fused multiply-adds, the remainder one element at a time; the sum is formed
// in that order. Safe on any thread for matrices no other thread writes.
// REQUIRES: block > 0.
template <typename T>
void gemm_block_kernel(T** a, T** b, T** c, uint64_t n, uint64_t block);

// One thread's matrices: three n x n element blocks, rows stored one after
// the other, each with a table of n row pointers. All six arrays are 16-byte
// aligned for the vector loads. Constructing throws std::bad_alloc when
// memory runs out.
template <typename T>
struct GEMMData {
  GEMMData(uint64_t n, uint64_t block);

  uint64_t n;
  uint64_t block;
  AlignedArray<T> a_elements;
  AlignedArray<T> b_elements;
  AlignedArray<T> c_elements;
  AlignedArray<T*> a;
  AlignedArray<T*> b;
  AlignedArray<T*> c;
};

// "SGEMM" (2005, float, block 128) and "DGEMM" (2006, double, block 64):
// every thread multiplies its own pair of n x n matrices into its own result;
// no product is shared or split among threads.
template <typename T>
class GEMMWorkload : public Workload {
 public:
  // n 512 for size class 0, 896 for 1; null for any other size class.
  static Workload* factory(const WorkloadParameters* params, const WorkloadOptions* options);

  // Allocates one data set per thread; throws std::bad_alloc when memory
  // runs out.
  GEMMWorkload(const WorkloadParameters* params, const WorkloadOptions* options, uint64_t n,
               uint64_t block);
  ~GEMMWorkload() override;

  WorkloadUnit units() const override { return kWorkloadUnitFlops; }
  // a[i][j] = b[i][j] = (i + j * n) mod 10 and c = 0, for every thread.
  void reset() override;
  void worker(int tid) override;
  // 2 x n^3 x threads.
  uint64_t compute_work() const override;

  uint64_t n() const { return n_; }
  uint64_t block() const { return block_; }
  const GEMMData<T>& data(int tid) const { return data_[tid]; }

 private:
  uint64_t n_;
  uint64_t block_;
  // One per thread; thread tid touches only data_[tid] during an iteration.
  std::vector<GEMMData<T>> data_;
};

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

#endif  // CORVALANE_WORKLOAD_GEMM_WORKLOAD_H_
