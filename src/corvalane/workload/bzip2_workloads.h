#ifndef CORVALANE_WORKLOAD_BZIP2_WORKLOADS_H_
#define CORVALANE_WORKLOAD_BZIP2_WORKLOADS_H_

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/aligned_array.h"
#include "corvalane/workload/workload.h"

// Bytes to reserve for the bzip2 form of `length` input bytes: the input plus
// 2 % (the product taken in single precision and truncated) plus 600, which
// covers bzip2's worst case. 170,000 -> 174,000.
uint32_t bzip2_capacity(uint32_t length);

// The archive entry the bzip2 workloads read for a size class: 0 the small
// page, anything else the large one.
const char* bzip2_asset_name(uint32_t size_class);

// "BZip2 Compress" (1005): every thread compresses the whole page into a
// buffer of its own with 100 kB blocks. Bytes per second of input.
class BZip2CompressWorkload : public Workload {
 public:
  // Throws std::runtime_error (naming the asset) when the page is missing or
  // unreadable, std::bad_alloc when the buffers cannot be had.
  BZip2CompressWorkload(const WorkloadParameters* params, const WorkloadOptions* options);

  WorkloadUnit units() const override { return kWorkloadUnitBytesPerSecond; }
  void reset() override { processed_length_.store(0, std::memory_order_relaxed); }
  void worker(int tid) override;
  // threads x the input length after a completed iteration.
  uint64_t compute_work() const override;

  // Thread tid's latest output, and its length.
  const char* output(int tid) const { return outputs_[tid].data(); }
  uint32_t output_length(int tid) const { return output_lengths_[tid]; }

 private:
  const char* input_;
  uint32_t input_length_;
  uint32_t capacity_;
  std::vector<AlignedArray<char>> outputs_;
  std::vector<uint32_t> output_lengths_;  // each written by its own thread only
  std::atomic<uint32_t> processed_length_{0};
};

// "BZip2 Decompress" (1006): the page is compressed once when the workload is
// built; every thread then decompresses it into a buffer of its own, in
// bzip2's small-memory mode. Bytes per second of output.
class BZip2DecompressWorkload : public Workload {
 public:
  // Throws like BZip2CompressWorkload.
  BZip2DecompressWorkload(const WorkloadParameters* params, const WorkloadOptions* options);

  WorkloadUnit units() const override { return kWorkloadUnitBytesPerSecond; }
  void reset() override { processed_length_.store(0, std::memory_order_relaxed); }
  void worker(int tid) override;
  // threads x the decompressed length of a completed iteration.
  uint64_t compute_work() const override;

  const char* compressed() const { return compressed_.data(); }
  uint32_t compressed_length() const { return compressed_length_; }
  const char* output(int tid) const { return outputs_[tid].data(); }

 private:
  AlignedArray<char> compressed_;
  uint32_t compressed_length_ = 0;
  uint32_t input_length_;
  std::vector<AlignedArray<char>> outputs_;
  std::atomic<uint32_t> processed_length_{0};
};

#endif  // CORVALANE_WORKLOAD_BZIP2_WORKLOADS_H_
