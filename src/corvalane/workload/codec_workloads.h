#ifndef CORVALANE_WORKLOAD_CODEC_WORKLOADS_H_
#define CORVALANE_WORKLOAD_CODEC_WORKLOADS_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "base/aligned_array.h"
#include "base/image.h"
#include "corvalane/workload/workload.h"

class FileAsset;

// The JPEG and PNG workloads: encoders of a cached scaled photograph and
// decoders of a cached encoded copy of it. The cached inputs are made once
// per process and scale and shared by every later workload that asks for
// them. Constructors throw std::runtime_error naming the photograph when it is
// missing or undecodable. Pixels per second.

namespace workload_internal {

// Encoders: every thread encodes the same image into a buffer of its own,
// which reset() frees, so each timed call allocates a fresh one. Each slot
// owns its buffer (a cv_alloc_impl block) and frees it once.
class EncodeWorkload : public Workload {
 public:
  WorkloadUnit units() const override { return kWorkloadUnitPixelsPerSecond; }
  void reset() override;
  // Source width x height (unsigned 32 bits) x threads.
  uint64_t compute_work() const override;

  const Image& source() const { return *src_; }
  const unsigned char* output(int tid) const { return outputs_[tid].get(); }
  unsigned int output_length(int tid) const { return lengths_[tid]; }

 protected:
  EncodeWorkload(const WorkloadParameters* params, const WorkloadOptions* options, Image* src);

  // Encodes into thread tid's slot with `encode` (Image::compress_jpeg or
  // compress_png and their arguments), which fills a fresh block; a failure
  // leaves the slot empty and is logged by the encoder.
  template <typename Encode>
  void encode_into(int tid, const Encode& encode) {
    unsigned char* block = nullptr;
    (void)encode(&block, &lengths_[tid]);
    outputs_[tid].reset(block);
  }

  Image* src_;  // owned by the AssetManager cache
  std::vector<std::unique_ptr<unsigned char[], AlignedFreeDeleter>> outputs_;
  AlignedArray<unsigned int> lengths_;
};

// Decoders: every thread decodes the same bytes into an image of its own.
class DecodeWorkload : public Workload {
 public:
  WorkloadUnit units() const override { return kWorkloadUnitPixelsPerSecond; }
  // Thread 0's decoded width x height (unsigned 32 bits) x threads.
  uint64_t compute_work() const override;

  const FileAsset& source() const { return *src_; }
  const Image& output(int tid) const { return dst_[tid]; }

 protected:
  DecodeWorkload(const WorkloadParameters* params, const WorkloadOptions* options, FileAsset* src);

  FileAsset* src_;  // owned by the AssetManager cache
  std::vector<Image> dst_;
};

}  // namespace workload_internal

// "JPEG Compress" (1007): quality-90 JPEG of the photograph scaled (bilinear)
// by 0.4 (size class 0) or 0.8 (class 1), the image the sharpen workload uses.
class JPEGCompressWorkload : public workload_internal::EncodeWorkload {
 public:
  JPEGCompressWorkload(const WorkloadParameters* params, const WorkloadOptions* options);
  void worker(int tid) override;
};

// "JPEG Decompress" (1008): decodes a quality-60 JPEG of the photograph
// scaled by 0.4 or 0.8.
class JPEGDecompressWorkload : public workload_internal::DecodeWorkload {
 public:
  JPEGDecompressWorkload(const WorkloadParameters* params, const WorkloadOptions* options);
  void reset() override;
  void worker(int tid) override;
};

// "PNG Compress" (1009): PNG of the photograph scaled (bicubic) by 0.1 or 0.2.
class PNGCompressWorkload : public workload_internal::EncodeWorkload {
 public:
  PNGCompressWorkload(const WorkloadParameters* params, const WorkloadOptions* options);
  void worker(int tid) override;
};

// "PNG Decompress" (1010): decodes a PNG of the photograph scaled (bicubic)
// by 0.25 or 0.5.
class PNGDecompressWorkload : public workload_internal::DecodeWorkload {
 public:
  PNGDecompressWorkload(const WorkloadParameters* params, const WorkloadOptions* options);
  // The decoder replaces the image it fills, so nothing needs freeing.
  void reset() override {}
  void worker(int tid) override;
};

#endif  // CORVALANE_WORKLOAD_CODEC_WORKLOADS_H_
