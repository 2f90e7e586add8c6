#ifndef CORVALANE_WORKLOAD_GEMM_WORKLOAD_H_
#define CORVALANE_WORKLOAD_GEMM_WORKLOAD_H_

#include <cstdint>
#include <vector>

#include "base/aligned_array.h"
#include "corvalane/workload/gemm_kernel.h"
#include "corvalane/workload/workload.h"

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
  GEMMWorkload(const WorkloadParameters* params,
               const WorkloadOptions* options,
               uint64_t n,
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

#endif  // CORVALANE_WORKLOAD_GEMM_WORKLOAD_H_
