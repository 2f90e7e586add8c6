/*
 * Upscales a cached half-size photograph on every thread. The constructor fetches the photograph
 * scaled by 0.5 with bicubic resampling, and each worker writes a 2x enlargement into its own dst_
 * slot. reset empties those slots. compute_work reads thread 0's output size, so it reflects the
 * work only once thread 0 has run since the last reset.
 */
#include "corvalane/workload/bicubic_workload.h"

#include <string>

#include "corvalane/workload/asset_images.h"

namespace {

std::string bicubic_asset_name(uint32_t size_class) {
  switch (size_class) {
    case 0:
      return "workload/blur-image-mobile.jpeg";
    case 1:
      return "workload/blur-image.jpeg";
  }
  return "";
}

}  // namespace

BicubicWorkload::BicubicWorkload(const WorkloadParameters* params, const WorkloadOptions* options)
    : Workload(params, options, &Workload::processor_governor),
      src_(workload_internal::scaled_asset_image(bicubic_asset_name(options->size_class),
                                                 0.5f,
                                                 workload_internal::Resampler::kBicubic,
                                                 "AssetManager::add(asset_name, factor, src_) && "
                                                 "\"error caching bicubic workload asset\"")),
      dst_(thread_count()) {}

void BicubicWorkload::reset() {
  for (Image& image : dst_)
    image.reset(0, 0, 0);
}

void BicubicWorkload::worker(int tid) {
  src_->bicubic(static_cast<int>(2 * src_->width()), static_cast<int>(2 * src_->height()),
                &dst_[tid]);
}

uint64_t BicubicWorkload::compute_work() const {
  // E.g. a 1000x750 output gives 750,000 x 110 = 82,500,000 per image, and with 4 threads
  // 330,000,000.
  const uint32_t per_image = dst_[0].width() * dst_[0].height() * 110u;
  return static_cast<uint64_t>(per_image) * static_cast<uint64_t>(thread_count());
}
