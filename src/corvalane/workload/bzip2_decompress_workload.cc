/*
 * Decompresses a bzip2 stream of the page on every thread. The constructor compresses the page
 * once into compressed_, sized by bzip2_capacity, and gives each thread an output as long as the
 * page. Workers decompress into their own slot and record the decompressed length, which
 * compute_work multiplies by the thread count.
 */
#include <bzlib.h>

#include "base/check.h"
#include "base/file_asset.h"
#include "corvalane/workload/bzip2_workloads.h"

BZip2DecompressWorkload::BZip2DecompressWorkload(const WorkloadParameters* params,
                                                 const WorkloadOptions* options)
    : Workload(params, options, &Workload::processor_governor) {
  const FileAsset* asset = AssetManager::find_file(bzip2_asset_name(options->size_class));
  input_length_ = asset->length;
  compressed_ = AlignedArray<char>(bzip2_capacity(input_length_));
  unsigned int length = static_cast<unsigned int>(compressed_.size());
  const int result = BZ2_bzBuffToBuffCompress(
      compressed_.data(), &length, reinterpret_cast<char*>(asset->data), input_length_,
      /*blockSize100k=*/1, /*verbosity=*/0, /*workFactor=*/0);
  CV_SOFT_CHECK(0 == result);
  // When compression does not return BZ_OK, compressed_length_ is set to 0 rather than to whatever
  // length came back.
  compressed_length_ = result == BZ_OK ? length : 0;
  outputs_.reserve(thread_count());
  for (int i = 0; i < thread_count(); ++i)
    outputs_.emplace_back(input_length_);
}

void BZip2DecompressWorkload::worker(int tid) {
  // The page's length serves as the output's capacity, and bzlib writes back the number of bytes
  // it produced.
  unsigned int length = input_length_;
  const int result = BZ2_bzBuffToBuffDecompress(outputs_[tid].data(), &length, compressed_.data(),
                                                compressed_length_, /*small=*/1,
                                                /*verbosity=*/0);
  CV_SOFT_CHECK(0 == result);
  processed_length_.store(length, std::memory_order_relaxed);
}

uint64_t BZip2DecompressWorkload::compute_work() const {
  return static_cast<uint64_t>(thread_count()) * processed_length_.load(std::memory_order_relaxed);
}
