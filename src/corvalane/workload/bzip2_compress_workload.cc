/*
 * Compresses an HTML page with bzip2 on every thread. The constructor points input_ at the asset's
 * bytes without copying them and gives each thread an output of capacity_ bytes. Each worker
 * compresses into its own slot and records the compressed size. compute_work reports threads times
 * input length once a worker has completed since reset.
 */
#include <bzlib.h>

#include "base/check.h"
#include "base/file_asset.h"
#include "corvalane/workload/bzip2_workloads.h"

uint32_t bzip2_capacity(uint32_t length) {
  return static_cast<uint32_t>(static_cast<int>(static_cast<float>(length) * 1.02f) + 600);
}

const char* bzip2_asset_name(uint32_t size_class) {
  return size_class == 0 ? "workload/bzip2-data-mobile.html" : "workload/bzip2-data.html";
}

BZip2CompressWorkload::BZip2CompressWorkload(const WorkloadParameters* params,
                                             const WorkloadOptions* options)
    : Workload(params, options, &Workload::processor_governor) {
  const FileAsset* asset = AssetManager::find_file(bzip2_asset_name(options->size_class));
  input_ = reinterpret_cast<const char*>(asset->data);
  input_length_ = asset->length;
  capacity_ = bzip2_capacity(input_length_);
  outputs_.reserve(thread_count());
  for (int i = 0; i < thread_count(); ++i)
    outputs_.emplace_back(capacity_);
  output_lengths_.assign(thread_count(), 0);
}

void BZip2CompressWorkload::worker(int tid) {
  // This is an in-out argument: bzlib reads it as the buffer's capacity and writes back the
  // compressed size, so it is set afresh on each call.
  unsigned int length = capacity_;
  // The library takes a mutable source but only reads it.
  const int result =
      BZ2_bzBuffToBuffCompress(outputs_[tid].data(), &length, const_cast<char*>(input_),
                               input_length_, /*blockSize100k=*/1, /*verbosity=*/0,
                               /*workFactor=*/0);
  CV_CHECK(BZ_OK == result);
  output_lengths_[tid] = length;
  // Every thread stores the same value, so relaxed ordering is enough. The store comes after the
  // result check, so the value stays 0 after reset until a compression has returned BZ_OK.
  processed_length_.store(input_length_, std::memory_order_relaxed);
}

uint64_t BZip2CompressWorkload::compute_work() const {
  return static_cast<uint64_t>(thread_count()) * processed_length_.load(std::memory_order_relaxed);
}
