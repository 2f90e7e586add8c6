#ifndef CORVALANE_WORKLOAD_TWOFISH_WORKLOAD_H_
#define CORVALANE_WORKLOAD_TWOFISH_WORKLOAD_H_

#include <cstdint>

#include "corvalane/workload/cipher_workload.h"

// "Twofish" (1002): every thread encrypts the whole zero-filled input with
// Twofish (128-bit key) in ECB mode into its own buffer, building the key
// schedule afresh in every timed call.
class TwofishWorkload : public CipherWorkload {
 public:
  // 8 MiB of input for size class 0, 32 MiB for 1; null for any other.
  static Workload* factory(const WorkloadParameters* params, const WorkloadOptions* options);

  // Allocates the input and every thread's output buffer. Throws
  // std::bad_alloc.
  TwofishWorkload(const WorkloadParameters* params, const WorkloadOptions* options, uint64_t size);

  void worker(int tid) override;
};

#endif  // CORVALANE_WORKLOAD_TWOFISH_WORKLOAD_H_
