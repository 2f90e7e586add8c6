/*
 * Builds the Twofish workload: one zero-filled input shared by every thread and one output buffer
 * per thread, into which that thread encrypts the whole input in ECB mode with a fixed 128-bit
 * key.
 */
#include "corvalane/workload/twofish_workload.h"

#include <cstring>

#include "corvalane/workload/twofish.h"

Workload* TwofishWorkload::factory(const WorkloadParameters* params,
                                   const WorkloadOptions* options) {
  const uint64_t size = cipher_input_size(options->size_class);
  if (size == 0)
    return nullptr;
  return new TwofishWorkload(params, options, size);
}

TwofishWorkload::TwofishWorkload(const WorkloadParameters* params,
                                 const WorkloadOptions* options,
                                 uint64_t size)
    : CipherWorkload(params, options, size) {
  std::memset(mutable_input(), 0, size);
  for (int tid = 0; tid < thread_count(); ++tid)
    allocate_output(tid);
}

void TwofishWorkload::worker(int tid) {
  uint8_t key[sizeof(kKey)];
  std::memcpy(key, kKey, sizeof(key));
  // The key schedule is rebuilt inside this timed call, so every iteration pays for it, and each
  // thread writes only its own output buffer.
  twofish_ecb_encrypt(input(), mutable_output(tid), size(), key, 128);
}
