/*
 * Builds the SHA-1 and SHA-256 workloads. Each factory turns the size class into a message length,
 * the shared constructor allocates one message and a digest slot per thread, and each worker
 * hashes the whole message into its own slot.
 */
#include "corvalane/workload/sha_workload.h"

#include <cstring>

#include "corvalane/workload/crypto_forms.h"
#include "corvalane/workload/sha.h"

HashWorkload::HashWorkload(const WorkloadParameters* params,
                           const WorkloadOptions* options,
                           uint32_t size)
    : Workload(params, options, &Workload::processor_governor),
      size_(size),
      input_(size, 16),
      digests_(thread_count()) {
  std::memset(input_.data(), 0x67, size);
}

uint64_t HashWorkload::compute_work() const {
  // Bytes hashed per iteration: for SHA2 at size class 0 with 4 threads, 4 x 8388608 = 33554432.
  return static_cast<uint64_t>(static_cast<int64_t>(thread_count())) * size_;
}

Workload* SHA1Workload::factory(const WorkloadParameters* params, const WorkloadOptions* options) {
  switch (options->size_class) {
    case 0:
      return new SHA1Workload(params, options, 16777216);
    case 1:
      return new SHA1Workload(params, options, 67108864);
  }
  return nullptr;
}

void SHA1Workload::worker(int tid) {
  // Uses the SHA-1 form that crypto_forms() supplies.
  sha1_in(crypto_forms().sha1, input(), size(), mutable_digest(tid));
}

Workload* SHA2Workload::factory(const WorkloadParameters* params, const WorkloadOptions* options) {
  switch (options->size_class) {
    case 0:
      return new SHA2Workload(params, options, 8388608);
    case 1:
      return new SHA2Workload(params, options, 33554432);
  }
  return nullptr;
}

void SHA2Workload::worker(int tid) {
  sha2(input(), size(), mutable_digest(tid));
}
