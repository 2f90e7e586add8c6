// The AES form on the ARMv8 cryptography extension; built for AArch64 only.
#include "corvalane/workload/aes.h"

#if defined(__aarch64__)

#include <arm_neon.h>

__attribute__((target("+crypto"))) int aes_armv8_ecb_encrypt(const uint8_t* in,
                                                             uint8_t* out,
                                                             uint64_t size,
                                                             const uint8_t* key) {
  AESContext context;
  aes_set_encrypt_key(&context, key);
  // The memory bytes of each round key are the standard round-key bytes.
  const auto* schedule = reinterpret_cast<const uint8_t*>(context.rd_key);
  uint8x16_t k[11];
  for (int r = 0; r < 11; ++r)
    k[r] = vld1q_u8(schedule + 16 * r);
  const uint64_t blocks = size / kAesBlockSize;
  for (uint64_t i = 0; i < blocks; ++i) {
    uint8x16_t b = vld1q_u8(in + i * kAesBlockSize);
    b = vaesmcq_u8(vaeseq_u8(b, k[0]));
    b = vaesmcq_u8(vaeseq_u8(b, k[1]));
    b = vaesmcq_u8(vaeseq_u8(b, k[2]));
    b = vaesmcq_u8(vaeseq_u8(b, k[3]));
    b = vaesmcq_u8(vaeseq_u8(b, k[4]));
    b = vaesmcq_u8(vaeseq_u8(b, k[5]));
    b = vaesmcq_u8(vaeseq_u8(b, k[6]));
    b = vaesmcq_u8(vaeseq_u8(b, k[7]));
    b = vaesmcq_u8(vaeseq_u8(b, k[8]));
    b = veorq_u8(vaeseq_u8(b, k[9]), k[10]);
    vst1q_u8(out + i * kAesBlockSize, b);
  }
  return 1;
}

#endif  // defined(__aarch64__)
