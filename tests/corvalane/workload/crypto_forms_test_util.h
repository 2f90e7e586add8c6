#ifndef CORVALANE_WORKLOAD_CRYPTO_FORMS_TEST_UTIL_H_
#define CORVALANE_WORKLOAD_CRYPTO_FORMS_TEST_UTIL_H_

#include <string>

#include "base/cpu_dispatch.h"
#include "corvalane/workload/crypto_forms.h"

namespace test {

// What keeps the hardware AES form from running on this processor, named
// for a skip message; empty when it runs.
inline std::string missing_aes_hardware() {
#if defined(__aarch64__)
  return cpu::arm64_features().aes ? "" : "the ARMv8 AES extension";
#elif defined(__x86_64__)
  const cpu::X86Features features = cpu::x86_features();
  if (!features.aes)
    return "AES-NI";
  if (!features.sse41)
    return "SSE4.1";
  return "";
#else
  return "a hardware AES form on this architecture";
#endif
}

// The same for the hardware SHA-1 form.
inline std::string missing_sha1_hardware() {
#if defined(__aarch64__)
  return cpu::arm64_features().sha1 ? "" : "the ARMv8 SHA-1 extension";
#elif defined(__x86_64__)
  const cpu::X86Features features = cpu::x86_features();
  if (!features.sha)
    return "the SHA extensions (SHA-NI)";
  if (!features.sse41)
    return "SSE4.1";
  if (!features.ssse3)
    return "SSSE3";
  return "";
#else
  return "a hardware SHA-1 form on this architecture";
#endif
}

// Forces the portable forms, or lets the processor's choice run, for one
// test; the processor's choice runs again afterwards.
class ScopedCryptoForms {
 public:
  explicit ScopedCryptoForms(bool portable) { force_portable_crypto(portable); }
  ScopedCryptoForms(const ScopedCryptoForms&) = delete;
  ScopedCryptoForms& operator=(const ScopedCryptoForms&) = delete;
  ~ScopedCryptoForms() { force_portable_crypto(false); }
};

}  // namespace test

#endif  // CORVALANE_WORKLOAD_CRYPTO_FORMS_TEST_UTIL_H_
