/*
 * Holds the shared 16-byte-aligned input and the per-thread output slots that the block-cipher
 * workloads fill and encrypt.
 */
#include "corvalane/workload/cipher_workload.h"

CipherWorkload::CipherWorkload(const WorkloadParameters* params,
                               const WorkloadOptions* options,
                               uint64_t size)
    : Workload(params, options, &Workload::processor_governor),
      size_(size),
      input_(size, 16),
      outputs_(thread_count()) {}

void CipherWorkload::allocate_output(int tid) {
  // Replaces whatever buffer the slot held before.
  outputs_[tid] = AlignedArray<uint8_t>(size_, 16);
}

uint64_t CipherWorkload::compute_work() const {
  // E.g. 4 threads at the 8 MiB size count 33,554,432 bytes.
  return static_cast<uint64_t>(static_cast<int64_t>(thread_count())) * size_;
}

uint64_t cipher_input_size(uint32_t size_class) {
  switch (size_class) {
    case 0:
      return 8388608;
    case 1:
      return 33554432;
  }
  return 0;
}
