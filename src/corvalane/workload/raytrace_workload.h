#ifndef CORVALANE_WORKLOAD_RAYTRACE_WORKLOAD_H_
#define CORVALANE_WORKLOAD_RAYTRACE_WORKLOAD_H_

#include <cstdint>
#include <vector>

#include "base/image.h"
#include "corvalane/raytrace/scene.h"
#include "corvalane/workload/workload.h"

// "Ray Trace" (2011): every thread renders the whole scene of the asset
// "workload/raytrace.json" into its own RGB image.
class RaytraceWorkload : public Workload {
 public:
  static constexpr const char* kSceneAsset = "workload/raytrace.json";

  // 300 x 300 for size class 0, 600 x 600 for 1; null for any other.
  static Workload* factory(const WorkloadParameters* params, const WorkloadOptions* options);

  // Throws std::runtime_error when the asset is missing. A scene text that
  // does not parse is logged with the asset's name; the workload then renders
  // what was read (black for nothing).
  RaytraceWorkload(const WorkloadParameters* params,
                   const WorkloadOptions* options,
                   int width,
                   int height);

  WorkloadUnit units() const override { return kWorkloadUnitPixelsPerSecond; }
  // Frees every image, so that each timed render allocates afresh.
  void reset() override;
  void worker(int tid) override;
  // threads x width x height, as a signed 32-bit product.
  uint64_t compute_work() const override;

  const Scene& scene() const { return scene_; }
  const Image& image(int tid) const { return images_[tid]; }

 private:
  int width_;
  int height_;
  Scene scene_;
  std::vector<Image> images_;
};

#endif  // CORVALANE_WORKLOAD_RAYTRACE_WORKLOAD_H_
