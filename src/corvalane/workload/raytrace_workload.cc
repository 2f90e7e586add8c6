/*
 * Sets up the Ray Trace workload. The factory picks the image size by size class, and the
 * constructor parses the scene asset once into scene_ and makes one image per thread. worker
 * renders that single scene into the calling thread's own image.
 */
#include "corvalane/workload/raytrace_workload.h"

#include "base/asset_manager.h"
#include "base/file_asset.h"
#include "base/logging.h"
#include "corvalane/raytrace/scene_parser.h"

Workload* RaytraceWorkload::factory(const WorkloadParameters* params,
                                    const WorkloadOptions* options) {
  switch (options->size_class) {
    case 0:
      return new RaytraceWorkload(params, options, 300, 300);
    case 1:
      return new RaytraceWorkload(params, options, 600, 600);
  }
  return nullptr;
}

RaytraceWorkload::RaytraceWorkload(const WorkloadParameters* params,
                                   const WorkloadOptions* options,
                                   int width,
                                   int height)
    : Workload(params, options, &Workload::processor_governor),
      width_(width),
      height_(height),
      images_(static_cast<size_t>(thread_count())) {
  const FileAsset* asset = AssetManager::find_file(kSceneAsset);
  // A failed parse is only logged; construction goes on with whatever parse_scene left in scene_.
  if (!parse_scene(asset->string(), &scene_)) {
    CV_LOG(kError) << "The scene in asset \"" << kSceneAsset
                   << "\" could not be read whole; Ray Trace renders what was read";
  }
}

void RaytraceWorkload::reset() {
  for (Image& image : images_)
    image.clear();
}

void RaytraceWorkload::worker(int tid) {
  scene_.render(width_, height_, &images_[tid]);
}

uint64_t RaytraceWorkload::compute_work() const {
  // The product is formed in unsigned 32 bits and then read as signed. For example, 4 threads at
  // 600 x 600 give 1,440,000.
  const int32_t pixels =
      static_cast<int32_t>(static_cast<uint32_t>(thread_count()) * static_cast<uint32_t>(width_) *
                           static_cast<uint32_t>(height_));
  return static_cast<uint64_t>(static_cast<int64_t>(pixels));
}
