#ifndef CORVALANE_WORKLOAD_IMAGE_FILTER_WORKLOADS_H_
#define CORVALANE_WORKLOAD_IMAGE_FILTER_WORKLOADS_H_

#include <cstdint>
#include <vector>

#include "base/image.h"
#include "corvalane/workload/workload.h"

namespace workload_internal {

// What the blur and sharpen workloads share: every thread filters the same
// cached, scaled photograph into an output image of its own, which reset()
// frees, so each timed iteration allocates its output again.
class FilterWorkload : public Workload {
 public:
  using Filter = void (*)(const Image* src, Image* dst);

  WorkloadUnit units() const override { return kWorkloadUnitFlops; }
  void reset() override;
  void worker(int tid) override;
  // (flops x w - 2 x flops) x (h - 2) in unsigned 32 bits, w and h the
  // source's size, times the thread count.
  uint64_t compute_work() const override;

  const Image& source() const { return *src_; }
  const Image& output(int tid) const { return dst_[tid]; }

 protected:
  // Throws std::runtime_error naming the photograph when it is missing or
  // undecodable.
  FilterWorkload(const WorkloadParameters* params,
                 const WorkloadOptions* options,
                 const float (&factors)[2],
                 Filter filter,
                 uint32_t flops_per_pixel,
                 const char* cache_check);

 private:
  Image* src_;  // owned by the AssetManager cache
  std::vector<Image> dst_;
  Filter filter_;
  uint32_t flops_per_pixel_;
};

}  // namespace workload_internal

// "Blur Filter" (2004): the 5x5 blur of the photograph at 0.25 (size class 0)
// or 0.5 (class 1) of its size; 153 flops per pixel.
class BlurImageWorkload : public workload_internal::FilterWorkload {
 public:
  BlurImageWorkload(const WorkloadParameters* params, const WorkloadOptions* options);
};

// "Sharpen Filter" (2003): the 3x3 sharpen of the photograph at 0.4 or 0.8 of
// its size; 57 flops per pixel.
class SharpenImageWorkload : public workload_internal::FilterWorkload {
 public:
  SharpenImageWorkload(const WorkloadParameters* params, const WorkloadOptions* options);
};

// One sharpen pass over a scaled copy of the photograph, as a repeatable unit
// of load for the endurance runs (which scale by 0.17). The task owns both
// images and belongs to one thread at a time.
class SharpenTask {
 public:
  // Decodes and scales the photograph (bilinear, no cache). Throws
  // std::runtime_error naming it when it is missing or undecodable.
  explicit SharpenTask(float factor);
  SharpenTask(const SharpenTask&) = delete;
  SharpenTask& operator=(const SharpenTask&) = delete;

  // Sharpens the scaled image into the output, which it replaces. Repeatable.
  void run();

  const Image& source() const { return source_; }
  const Image& output() const { return output_; }

 private:
  Image source_;
  Image output_;
};

#endif  // CORVALANE_WORKLOAD_IMAGE_FILTER_WORKLOADS_H_
