/*
 * Computes a Sobel edge map and wraps it as a workload. The constructor fetches the cached source
 * image once, and each worker runs sobel() from that shared const source into its own output
 * image.
 */
#include "corvalane/workload/sobel_workload.h"

#include <cstdlib>

#include "base/alloc.h"
#include "base/check.h"
#include "corvalane/workload/asset_images.h"

namespace {

// Size class 0 gets the copy scaled by 0.7 with bicubic resampling; every other class, including
// unknown ones, gets the full image.
Image* sobel_source(uint32_t size_class) {
  using workload_internal::Resampler;
  if (size_class == 0) {
    return workload_internal::scaled_asset_image(
        kWorkloadImageAsset, 0.7f, Resampler::kBicubic,
        "AssetManager::add(asset_name, factor, src_) && \"error caching sobel mobile asset\"");
  }
  return workload_internal::full_asset_image(
      kWorkloadImageAsset,
      "AssetManager::add(asset_name, src_) && \"error caching sobel desktop asset\"");
}

}  // namespace

void sobel(const Image* src, Image* dst) {
  const uint32_t w = src->width();
  const uint32_t h = src->height();
  const uint32_t channels = src->channels();
  // Fewer than three channels are allowed only for an empty image.
  CV_CHECK(channels >= 3 || w == 0 || h == 0);
  dst->reset(w, h, 1);
  if (w == 0 || h == 0)
    return;

  uint8_t* grey = static_cast<uint8_t*>(cv_alloc_impl(static_cast<size_t>(w) * h, 1));
  CV_CHECK(grey != nullptr);
  const uint8_t* p = src->data();
  const size_t pixels = static_cast<size_t>(w) * h;
  for (size_t i = 0; i < pixels; ++i, p += channels) {
    // The weights sum to 32768 = 2^15, so white (255, 255, 255) maps to 255 and no grey value can
    // exceed 255; stepping by channels skips any alpha byte.
    grey[i] = static_cast<uint8_t>((p[0] * 6969u + p[1] * 23434u + p[2] * 2365u) >> 15);
  }

  uint8_t* out = dst->data();
  for (uint32_t x = 0; x < w; ++x) {
    out[x] = 0;
    out[static_cast<size_t>(h - 1) * w + x] = 0;
  }
  // y + 1 < h keeps the first and last rows out and, with unsigned y, runs no interior rows when h
  // <= 2.
  for (uint32_t y = 1; y + 1 < h; ++y) {
    uint8_t* row = out + static_cast<size_t>(y) * w;
    row[0] = 0;
    row[w - 1] = 0;
    const uint8_t* top = grey + static_cast<size_t>(y - 1) * w;
    const uint8_t* mid = top + w;
    const uint8_t* bottom = mid + w;
    for (uint32_t x = 1; x + 1 < w; ++x) {
      const int gx = (top[x - 1] + 2 * mid[x - 1] + bottom[x - 1]) -
                     (top[x + 1] + 2 * mid[x + 1] + bottom[x + 1]);
      const int gy =
          (top[x - 1] + 2 * top[x] + top[x + 1]) - (bottom[x - 1] + 2 * bottom[x] + bottom[x + 1]);
      const int value = std::abs(gx) + std::abs(gy);
      // Each of |gx| and |gy| reaches at most 4 x 255 = 1020, so their sum can reach 2040 and
      // needs the clamp.
      row[x] = static_cast<uint8_t>(value > 255 ? 255 : value);
    }
  }
  cv_free(grey);
}

SobelWorkload::SobelWorkload(const WorkloadParameters* params, const WorkloadOptions* options)
    : Workload(params, options, &Workload::processor_governor),
      src_(sobel_source(options->size_class)),
      dst_(thread_count()) {}

uint64_t SobelWorkload::compute_work() const {
  const uint32_t pixels = src_->width() * src_->height();
  return static_cast<uint64_t>(pixels) * static_cast<uint64_t>(thread_count());
}
