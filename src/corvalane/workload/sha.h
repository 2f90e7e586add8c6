#ifndef CORVALANE_WORKLOAD_SHA_H_
#define CORVALANE_WORKLOAD_SHA_H_

#include <cstdint>

#include "base/cpu_dispatch.h"

// The SHA workloads' own one-shot SHA-1 and SHA-256 (FIPS 180), separate from
// the base library's crypto::sha1. SHA-1 comes in a portable form and a
// hardware form: on AArch64 the ARMv8 SHA-1 instructions, on x86_64 the SHA
// extensions (SHA-NI). All give the same digest; crypto_forms.h decides which
// one the workload runs.
// Every function here keeps its state on the caller's stack, so any number
// of threads may call them at once.
//
// REQUIRES: data and digest are not null, even for an empty message; a null
// pointer stops the program.

inline constexpr int kSha1DigestSize = 20;
inline constexpr int kSha2DigestSize = 32;

// SHA-1 of the length bytes at data into the 20 bytes at digest.
void sha1(const uint8_t* data, uint32_t length, uint8_t* digest);

#if defined(__aarch64__)
// The same digest through the SHA1C, SHA1P, SHA1M, SHA1H, SHA1SU0 and SHA1SU1
// instructions. REQUIRES: sha1_armv8_available().
void sha1_armv8(const uint8_t* data, uint32_t length, uint8_t* digest);
#endif

// Whether the ARMv8 form may run on a processor with these features: only
// on AArch64, and only when the kernel reports the SHA-1 extension.
bool sha1_armv8_available(const cpu::Arm64Features& features);
// The same for this processor; decided once.
bool sha1_armv8_available();

#if defined(__x86_64__)
// The same digest through the SHA1RNDS4, SHA1NEXTE, SHA1MSG1 and SHA1MSG2
// instructions. REQUIRES: sha1_ni_available().
void sha1_ni(const uint8_t* data, uint32_t length, uint8_t* digest);
#endif

// Whether the SHA-NI form may run on a processor with these features: only
// on x86_64, and only with the SHA extensions, SSE4.1 and SSSE3 (the form is
// compiled for all three).
bool sha1_ni_available(const cpu::X86Features& features);
// The same for this processor; decided once.
bool sha1_ni_available();

// SHA-256 of the length bytes at data into the 32 bytes at digest. Every
// byte passes through the 64-byte block buffer.
void sha2(const uint8_t* data, uint32_t length, uint8_t* digest);

#endif  // CORVALANE_WORKLOAD_SHA_H_
