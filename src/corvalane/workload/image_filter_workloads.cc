/*
 * A shared base scales one asset image by a factor chosen from the size class, and keeps one
 * output image per thread. Each worker filters the shared source into its own output. Blur and
 * sharpen differ only in their factors, filter, flops per pixel and check text. SharpenTask
 * decodes and scales its own copy of the asset and sharpens it on each run.
 */
#include "corvalane/workload/image_filter_workloads.h"

#include "base/check.h"
#include "corvalane/workload/asset_images.h"
#include "corvalane/workload/convolution.h"

namespace workload_internal {

namespace {

float size_class_factor(const float (&factors)[2], uint32_t size_class) {
  // Size classes above 1 get a factor of zero.
  return size_class < 2 ? factors[size_class] : 0.0f;
}

}  // namespace

FilterWorkload::FilterWorkload(const WorkloadParameters* params,
                               const WorkloadOptions* options,
                               const float (&factors)[2],
                               Filter filter,
                               uint32_t flops_per_pixel,
                               const char* cache_check)
    : Workload(params, options, &Workload::processor_governor),
      src_(scaled_asset_image(kWorkloadImageAsset,
                              size_class_factor(factors, options->size_class),
                              Resampler::kBilinear,
                              cache_check)),
      dst_(thread_count()),
      filter_(filter),
      flops_per_pixel_(flops_per_pixel) {
  // The filters are applied to three-channel images only.
  CV_CHECK(src_->channels() == 3);
}

void FilterWorkload::reset() {
  // Only the outputs are reset; the scaled source stays as loaded.
  for (Image& image : dst_)
    image.reset(0, 0, 0);
}

void FilterWorkload::worker(int tid) {
  filter_(src_, &dst_[tid]);
}

uint64_t FilterWorkload::compute_work() const {
  // The one-pixel border is not counted, so this equals flops_per_pixel x (width - 2) x (height -
  // 2). For example, 153 flops on a 100 x 80 image give 14,994 x 78 = 1,169,532.
  const uint32_t per_image =
      (flops_per_pixel_ * src_->width() - 2 * flops_per_pixel_) * (src_->height() - 2);
  return static_cast<uint64_t>(per_image) * static_cast<uint64_t>(thread_count());
}

}  // namespace workload_internal

namespace {
// Scale factors for size classes 0 and 1.
constexpr float kBlurFactors[2] = {0.25f, 0.5f};
constexpr float kSharpenFactors[2] = {0.4f, 0.8f};
}  // namespace

BlurImageWorkload::BlurImageWorkload(const WorkloadParameters* params,
                                     const WorkloadOptions* options)
    : FilterWorkload(params,
                     options,
                     kBlurFactors,
                     &blur_image,
                     153,
                     "AssetManager::add(asset_name, factor, src_) && "
                     "\"error adding blur workload asset\"") {}

SharpenImageWorkload::SharpenImageWorkload(const WorkloadParameters* params,
                                           const WorkloadOptions* options)
    : FilterWorkload(params,
                     options,
                     kSharpenFactors,
                     &sharpen_image,
                     57,
                     "AssetManager::add(asset_name, factor, src_) && "
                     "\"error caching sharpen workload asset\"") {}

// The scaled size is truncated to int. For example, 1000 x 800 at factor 0.4 gives 400 x 320.
SharpenTask::SharpenTask(float factor) {
  Image decoded;
  workload_internal::decode_jpeg_asset(kWorkloadImageAsset, &decoded);
  decoded.bilinear(static_cast<int>(static_cast<float>(decoded.width()) * factor),
                   static_cast<int>(static_cast<float>(decoded.height()) * factor), &source_);
}

void SharpenTask::run() {
  // Each run filters the same source into the same output.
  sharpen_image(&source_, &output_);
}
