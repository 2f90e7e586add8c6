#ifndef CORVALANE_WORKLOAD_SHA_WORKLOAD_H_
#define CORVALANE_WORKLOAD_SHA_WORKLOAD_H_

#include <array>
#include <cstdint>
#include <vector>

#include "base/aligned_array.h"
#include "corvalane/workload/workload.h"

// The shape of the hash workloads: one read-only message of the letter "g",
// which every thread hashes whole into a digest of its own once per
// iteration. Rates are in bytes per second.
class HashWorkload : public Workload {
 public:
  WorkloadUnit units() const override { return kWorkloadUnitBytesPerSecond; }
  // The message never changes and the digests are overwritten.
  void reset() override {}
  // threads x size bytes.
  uint64_t compute_work() const override;

  uint32_t size() const { return size_; }
  const uint8_t* input() const { return input_.data(); }
  // Thread tid's latest digest (the first 20 bytes for SHA-1).
  const uint8_t* digest(int tid) const { return digests_[tid].bytes.data(); }

 protected:
  // Allocates the message (size bytes of 0x67) and the digests. Throws
  // std::bad_alloc.
  HashWorkload(const WorkloadParameters* params, const WorkloadOptions* options, uint32_t size);

  uint8_t* mutable_digest(int tid) { return digests_[tid].bytes.data(); }

 private:
  // One thread's digest, on a cache line of its own so that threads
  // finishing together do not write the same line.
  struct alignas(64) Digest {
    std::array<uint8_t, 32> bytes;
  };

  uint32_t size_;
  AlignedArray<uint8_t> input_;
  // One per thread, each written only by its own thread.
  std::vector<Digest> digests_;
};

// "SHA1" (1003): SHA-1 of 16 MiB (size class 0) or 64 MiB (1), through the
// processor's SHA-1 instructions (ARMv8 or SHA-NI) where it has them
// (crypto_forms.h).
class SHA1Workload : public HashWorkload {
 public:
  // Null for a size class other than 0 and 1.
  static Workload* factory(const WorkloadParameters* params, const WorkloadOptions* options);

  SHA1Workload(const WorkloadParameters* params, const WorkloadOptions* options, uint32_t size)
      : HashWorkload(params, options, size) {}

  void worker(int tid) override;
};

// "SHA2" (1004): SHA-256 of 8 MiB (size class 0) or 32 MiB (1).
class SHA2Workload : public HashWorkload {
 public:
  // Null for a size class other than 0 and 1.
  static Workload* factory(const WorkloadParameters* params, const WorkloadOptions* options);

  SHA2Workload(const WorkloadParameters* params, const WorkloadOptions* options, uint32_t size)
      : HashWorkload(params, options, size) {}

  void worker(int tid) override;
};

#endif  // CORVALANE_WORKLOAD_SHA_WORKLOAD_H_
