/*
 * Compresses the head of the large page once, and on each run decompresses it into the task's own
 * buffer. E.g. a length of 170,000 gives a compressed_ buffer of 174,000 bytes and an output_ of
 * 170,000 bytes.
 */
#include "corvalane/workload/bzip2_task.h"

#include <bzlib.h>

#include <algorithm>

#include "base/check.h"
#include "base/file_asset.h"
#include "corvalane/workload/bzip2_workloads.h"

BZip2Task::BZip2Task(uint32_t length)
    : compressed_(bzip2_capacity(length)), compressed_length_(0), output_(length), length_(length) {
  const FileAsset* asset = AssetManager::find_file(bzip2_asset_name(1));
  CV_SOFT_CHECK(length <= asset->length);
  // Never read past the page, however long the caller asked for.
  const uint32_t source_length = std::min(length, asset->length);
  // The capacity comes from the requested length, which is at least source_length, so the buffer
  // is never smaller than bzip2_capacity of the bytes actually compressed.
  unsigned int compressed_length = static_cast<unsigned int>(compressed_.size());
  const int result = BZ2_bzBuffToBuffCompress(
      compressed_.data(), &compressed_length, reinterpret_cast<char*>(asset->data), source_length,
      /*blockSize100k=*/1, /*verbosity=*/0, /*workFactor=*/0);
  CV_SOFT_CHECK(0 == result);
  // On failure compressed_length_ keeps the 0 from its initializer.
  if (result == BZ_OK)
    compressed_length_ = compressed_length;
}

void BZip2Task::run() {
  unsigned int length = length_;
  const int result = BZ2_bzBuffToBuffDecompress(output_.data(), &length, compressed_.data(),
                                                compressed_length_, /*small=*/1,
                                                /*verbosity=*/0);
  CV_SOFT_CHECK(0 == result);
}
