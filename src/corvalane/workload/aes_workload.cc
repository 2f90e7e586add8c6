/*
 * Sets up the AES workload: the factory picks the input size, the constructor fills the shared
 * input, each thread allocates its own output, and each worker encrypts the input with the chosen
 * AES form.
 */
#include "corvalane/workload/aes_workload.h"

#include <cstring>

#include "corvalane/workload/crypto_forms.h"

Workload* AESWorkload::factory(const WorkloadParameters* params, const WorkloadOptions* options) {
  const uint64_t size = cipher_input_size(options->size_class);
  // An unsupported size class yields no workload.
  if (size == 0)
    return nullptr;
  return new AESWorkload(params, options, size);
}

AESWorkload::AESWorkload(const WorkloadParameters* params,
                         const WorkloadOptions* options,
                         uint64_t size)
    : CipherWorkload(params, options, size) {
  uint8_t* input = mutable_input();
  // The cast wraps the byte, so byte i holds i mod 256: byte 256 is 0 again.
  for (uint64_t i = 0; i < size; ++i)
    input[i] = static_cast<uint8_t>(i);
}

void AESWorkload::initialize(int tid) {
  allocate_output(tid);
}

void AESWorkload::worker(int tid) {
  uint8_t key[sizeof(kKey)];
  // Each timed call passes its own local copy of the key.
  std::memcpy(key, kKey, sizeof(key));
  aes_ecb_encrypt_in(crypto_forms().aes, input(), mutable_output(tid), size(), key);
}
