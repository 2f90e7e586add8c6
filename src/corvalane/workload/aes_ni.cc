// The AES form on AES-NI; built for x86_64 only.
#include "corvalane/workload/aes.h"

#if defined(__x86_64__)

#include <immintrin.h>

// Compiled for AES-NI here only, so the rest of the program stays on the
// baseline instruction set and this function runs only after the check.
__attribute__((target("aes,sse4.1"))) int aes_ni_ecb_encrypt(const uint8_t* in,
                                                             uint8_t* out,
                                                             uint64_t size,
                                                             const uint8_t* key) {
  AESContext context;
  aes_set_encrypt_key(&context, key);
  // The memory bytes of each round key are the standard round-key bytes,
  // which is the byte order AESENC takes.
  const auto* schedule = reinterpret_cast<const uint8_t*>(context.rd_key);
  const auto round_key = [schedule](int r) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(schedule + 16 * r));
  };
  // Named, not an array, so that all eleven stay in registers for the loop.
  const __m128i k0 = round_key(0), k1 = round_key(1), k2 = round_key(2), k3 = round_key(3);
  const __m128i k4 = round_key(4), k5 = round_key(5), k6 = round_key(6), k7 = round_key(7);
  const __m128i k8 = round_key(8), k9 = round_key(9), k10 = round_key(10);
  const uint64_t blocks = size / kAesBlockSize;
  // One block per pass: the blocks do not depend on each other, so the
  // processor overlaps the rounds of consecutive passes by itself.
  for (uint64_t i = 0; i < blocks; ++i) {
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * kAesBlockSize));
    b = _mm_xor_si128(b, k0);
    b = _mm_aesenc_si128(b, k1);
    b = _mm_aesenc_si128(b, k2);
    b = _mm_aesenc_si128(b, k3);
    b = _mm_aesenc_si128(b, k4);
    b = _mm_aesenc_si128(b, k5);
    b = _mm_aesenc_si128(b, k6);
    b = _mm_aesenc_si128(b, k7);
    b = _mm_aesenc_si128(b, k8);
    b = _mm_aesenc_si128(b, k9);
    b = _mm_aesenclast_si128(b, k10);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * kAesBlockSize), b);
  }
  return 1;
}

#endif  // defined(__x86_64__)
