#ifndef CORVALANE_WORKLOAD_AES_H_
#define CORVALANE_WORKLOAD_AES_H_

#include <cstdint>

#include "base/cpu_dispatch.h"

// The AES workload's own AES-128 encryption (FIPS-197), ECB only, in a
// portable form on four 32-bit lookup tables and a hardware form: on AArch64
// the ARMv8 AESE and AESMC instructions, on x86_64 AES-NI (AESENC and
// AESENCLAST). All give the same bytes. Every function here touches only its
// arguments, so any number of threads may call them at once. Which form the
// workload runs is decided in crypto_forms.h.

inline constexpr int kAesKeyLength = 16;
inline constexpr int kAesBlockSize = 16;

// An expanded AES-128 encryption key: 11 round keys of 4 words. The memory
// bytes of word i are the key-schedule word w[i] in standard byte order.
struct AESContext {
  uint32_t rd_key[44];
};

// Expands the 16 key bytes into context. Returns 1.
int aes_set_encrypt_key(AESContext* context, const uint8_t* key);

// Encrypts one 16-byte block with the table form. Returns 1.
int aes_cipher(const AESContext* context, const uint8_t* in, uint8_t* out);

// Expands key afresh, then encrypts floor(size / 16) blocks from in to out
// with the table form. Bytes past the last whole block are neither read nor
// written, so a size below 16 writes nothing. Returns 1.
int aes_ecb_encrypt(const uint8_t* in, uint8_t* out, uint64_t size, const uint8_t* key);

#if defined(__aarch64__)
// Same contract as aes_ecb_encrypt, with the hardware rounds.
// REQUIRES: aes_armv8_available(); the instructions fault without it.
int aes_armv8_ecb_encrypt(const uint8_t* in, uint8_t* out, uint64_t size, const uint8_t* key);
#endif

// Whether the ARMv8 form may run on a processor with these features: only
// on AArch64, and only when the kernel reports the AES extension (boards
// without it exist, and the instructions would fault there).
bool aes_armv8_available(const cpu::Arm64Features& features);
// The same for this processor; decided once.
bool aes_armv8_available();

#if defined(__x86_64__)
// Same contract as aes_ecb_encrypt, with the AES-NI rounds.
// REQUIRES: aes_ni_available(); the instructions fault without it.
int aes_ni_ecb_encrypt(const uint8_t* in, uint8_t* out, uint64_t size, const uint8_t* key);
#endif

// Whether the AES-NI form may run on a processor with these features: only
// on x86_64, and only with AES-NI and SSE4.1 (the form is compiled for both).
bool aes_ni_available(const cpu::X86Features& features);
// The same for this processor; decided once.
bool aes_ni_available();

#endif  // CORVALANE_WORKLOAD_AES_H_
