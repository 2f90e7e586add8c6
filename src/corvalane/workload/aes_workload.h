#ifndef CORVALANE_WORKLOAD_AES_WORKLOAD_H_
#define CORVALANE_WORKLOAD_AES_WORKLOAD_H_

#include <cstdint>

#include "corvalane/workload/cipher_workload.h"

// "AES" (1001): every thread encrypts the whole input (byte i is i mod 256)
// with AES-128 in ECB mode into its own buffer, expanding the key afresh in
// every timed call. The hardware form (ARMv8 or AES-NI) runs where the
// processor has it, the table form elsewhere (crypto_forms.h).
class AESWorkload : public CipherWorkload {
 public:
  // 8 MiB of input for size class 0, 32 MiB for 1; null for any other.
  static Workload* factory(const WorkloadParameters* params, const WorkloadOptions* options);

  // Throws std::bad_alloc.
  AESWorkload(const WorkloadParameters* params, const WorkloadOptions* options, uint64_t size);

  // Allocates this thread's output buffer, so it is not part of the run's
  // "alloc size" figure. Throws std::bad_alloc.
  void initialize(int tid) override;
  void worker(int tid) override;
};

#endif  // CORVALANE_WORKLOAD_AES_WORKLOAD_H_
