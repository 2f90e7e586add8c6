#ifndef CORVALANE_WORKLOAD_BICUBIC_WORKLOAD_H_
#define CORVALANE_WORKLOAD_BICUBIC_WORKLOAD_H_

#include <cstdint>
#include <vector>

#include "base/image.h"
#include "corvalane/workload/workload.h"

// "Bicubic" (2012, in no section): every thread enlarges the cached half-size
// blur photograph (the mobile one for size class 0, the large one for 1) to
// twice its width and height with Image::bicubic. reset() frees the outputs,
// so each timed call allocates its own again. 110 flops per output pixel.
class BicubicWorkload : public Workload {
 public:
  // Throws std::runtime_error naming the photograph when it is missing or
  // undecodable.
  BicubicWorkload(const WorkloadParameters* params, const WorkloadOptions* options);

  WorkloadUnit units() const override { return kWorkloadUnitFlops; }
  void reset() override;
  void worker(int tid) override;
  // Thread 0's output width x height x 110 (unsigned 32 bits) x threads.
  uint64_t compute_work() const override;

  const Image& source() const { return *src_; }
  const Image& output(int tid) const { return dst_[tid]; }

 private:
  Image* src_;  // owned by the AssetManager cache
  std::vector<Image> dst_;
};

#endif  // CORVALANE_WORKLOAD_BICUBIC_WORKLOAD_H_
