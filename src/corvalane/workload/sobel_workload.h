#ifndef CORVALANE_WORKLOAD_SOBEL_WORKLOAD_H_
#define CORVALANE_WORKLOAD_SOBEL_WORKLOAD_H_

#include <cstdint>
#include <vector>

#include "base/image.h"
#include "corvalane/workload/workload.h"

// The grey edge map of an RGB (or RGBA) image in integer arithmetic: grey =
// (6969 R + 23434 G + 2365 B) >> 15, then |gx| + |gy| of the 3x3 Sobel
// operator clamped to 255. `dst` is reset to the source's size with one
// channel; its outermost rows and columns are 0. An image with no pixels
// gives an empty map. The grey buffer is allocated and freed on every call.
// REQUIRES: src has at least 3 channels.
void sobel(const Image* src, Image* dst);

// "Sobel" (1011): every thread computes the edge map of the cached photograph
// (0.7 of its size, bicubic, for size class 0; full size for 1) into an image
// of its own. Pixels per second.
class SobelWorkload : public Workload {
 public:
  // Throws std::runtime_error naming the photograph when it is missing or
  // undecodable.
  SobelWorkload(const WorkloadParameters* params, const WorkloadOptions* options);

  WorkloadUnit units() const override { return kWorkloadUnitPixelsPerSecond; }
  void reset() override {}
  void worker(int tid) override { sobel(src_, &dst_[tid]); }
  // Source width x height (unsigned 32 bits) x threads.
  uint64_t compute_work() const override;

  const Image& source() const { return *src_; }
  const Image& output(int tid) const { return dst_[tid]; }

 private:
  Image* src_;  // owned by the AssetManager cache
  std::vector<Image> dst_;
};

#endif  // CORVALANE_WORKLOAD_SOBEL_WORKLOAD_H_
