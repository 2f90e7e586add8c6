/*
 * Builds the JPEG and PNG encode and decode workloads on two shared bases. Each constructor picks
 * a scale factor for the size class with scale(). It then fetches either a cached resampled
 * photograph for the encoders, or a cached encoded file of one for the decoders, produced by
 * encode_jpeg_60 or encode_png. Workers encode into or decode from per-thread slots, and reset
 * empties the encoder slots and the JPEG decoder images between timed calls. compute_work
 * multiplies an image's pixel count by the thread count.
 */
#include "corvalane/workload/codec_workloads.h"

#include <algorithm>

#include "base/check.h"
#include "base/file_asset.h"
#include "corvalane/workload/asset_images.h"

namespace workload_internal {

namespace {

// Returns the factor applied to the photograph's size: small for class 0, large for class 1, and
// 0.0 for any other class.
float scale(uint32_t size_class, float small, float large) {
  switch (size_class) {
    case 0:
      return small;
    case 1:
      return large;
  }
  return 0.0f;
}

// The encoder callback for the decoder cache. out->length is set only when compression succeeds,
// and the return value reports that success.
bool encode_jpeg_60(const Image& image, FileAsset* out) {
  unsigned int length = 0;
  if (!image.compress_jpeg(60, &out->data, &length))
    return false;
  out->length = length;
  return true;
}

bool encode_png(const Image& image, FileAsset* out) {
  unsigned int length = 0;
  if (!image.compress_png(&out->data, &length))
    return false;
  out->length = length;
  return true;
}

}  // namespace

EncodeWorkload::EncodeWorkload(const WorkloadParameters* params,
                               const WorkloadOptions* options,
                               Image* src)
    : Workload(params, options, &Workload::processor_governor),
      src_(src),
      outputs_(static_cast<size_t>(thread_count())),
      lengths_(static_cast<size_t>(thread_count()), alignof(unsigned int)) {
  // Every slot starts at 0, so output_length reads 0 for a thread that has not yet encoded.
  std::fill(lengths_.begin(), lengths_.end(), 0u);
}

void EncodeWorkload::reset() {
  // Frees each thread's block through AlignedFreeDeleter and leaves the slot null, so the next
  // worker call allocates a fresh block.
  for (auto& output : outputs_)
    output.reset();
}

uint64_t EncodeWorkload::compute_work() const {
  // E.g. a 1600x1200 source gives 1,920,000 pixels, and with 4 threads 7,680,000.
  const uint32_t pixels = src_->width() * src_->height();
  return static_cast<uint64_t>(pixels) * static_cast<uint64_t>(thread_count());
}

DecodeWorkload::DecodeWorkload(const WorkloadParameters* params,
                               const WorkloadOptions* options,
                               FileAsset* src)
    : Workload(params, options, &Workload::processor_governor), src_(src), dst_(thread_count()) {}

uint64_t DecodeWorkload::compute_work() const {
  // Reads thread 0's decoded image, so the figure follows the size produced by thread 0's latest
  // decode.
  const uint32_t pixels = dst_[0].width() * dst_[0].height();
  return static_cast<uint64_t>(pixels) * static_cast<uint64_t>(thread_count());
}

}  // namespace workload_internal

using workload_internal::Resampler;

JPEGCompressWorkload::JPEGCompressWorkload(const WorkloadParameters* params,
                                           const WorkloadOptions* options)
    : EncodeWorkload(params,
                     options,
                     workload_internal::scaled_asset_image(
                         kWorkloadImageAsset,
                         workload_internal::scale(options->size_class, 0.4f, 0.8f),
                         Resampler::kBilinear,
                         "AssetManager::add(asset_name, factor, src_) && "
                         "\"error adding jpeg compress workload asset\"")) {}

void JPEGCompressWorkload::worker(int tid) {
  encode_into(tid, [this](unsigned char** out, unsigned int* length) {
    // Encodes at quality 90, while the decoder workload's cached input is encoded at quality 60.
    return src_->compress_jpeg(90, out, length);
  });
}

JPEGDecompressWorkload::JPEGDecompressWorkload(const WorkloadParameters* params,
                                               const WorkloadOptions* options)
    : DecodeWorkload(params,
                     options,
                     workload_internal::encoded_asset_file(
                         kWorkloadImageAsset,
                         workload_internal::scale(options->size_class, 0.4f, 0.8f),
                         Resampler::kBilinear,
                         &workload_internal::encode_jpeg_60,
                         "AssetManager::add(asset_id, factor, src_) && "
                         "\"error adding jpeg decompress workload asset\"")) {}

void JPEGDecompressWorkload::reset() {
  // Empties each thread's decoded image before the next timed call.
  for (Image& image : dst_)
    image.clear();
}

// The decoder's success value is discarded.
void JPEGDecompressWorkload::worker(int tid) {
  (void)dst_[tid].decompress_jpeg(src_->data, src_->length);
}

PNGCompressWorkload::PNGCompressWorkload(const WorkloadParameters* params,
                                         const WorkloadOptions* options)
    : EncodeWorkload(params,
                     options,
                     workload_internal::scaled_asset_image(
                         kWorkloadImageAsset,
                         workload_internal::scale(options->size_class, 0.1f, 0.2f),
                         Resampler::kBicubic,
                         "AssetManager::add(asset_name, factor, src_) && "
                         "\"error caching png compress asset\"")) {}

void PNGCompressWorkload::worker(int tid) {
  encode_into(tid, [this](unsigned char** out, unsigned int* length) {
    return src_->compress_png(out, length);
  });
}

// Uses factors 0.25 and 0.5, unlike PNGCompressWorkload's 0.1 and 0.2, so the two PNG workloads
// work on differently sized images.
PNGDecompressWorkload::PNGDecompressWorkload(const WorkloadParameters* params,
                                             const WorkloadOptions* options)
    : DecodeWorkload(params,
                     options,
                     workload_internal::encoded_asset_file(
                         kWorkloadImageAsset,
                         workload_internal::scale(options->size_class, 0.25f, 0.5f),
                         Resampler::kBicubic,
                         &workload_internal::encode_png,
                         nullptr)) {}

// The success value of decompress_png is discarded.
void PNGDecompressWorkload::worker(int tid) {
  (void)dst_[tid].decompress_png(src_->data, src_->length);
}
