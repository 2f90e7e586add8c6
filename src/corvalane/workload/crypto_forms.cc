/*
 * Decides and runs the AES-128 ECB and SHA-1 forms. choose_crypto_forms maps processor features to
 * a form per algorithm, processor_forms caches that choice for the process, and crypto_forms
 * returns it unless a relaxed atomic flag forces the portable forms. The *_in functions run the
 * portable routine for kPortable and otherwise the routine for the architecture being built, after
 * checking the form against the cached processor choice.
 */
#include "corvalane/workload/crypto_forms.h"

#include <atomic>

#include "base/check.h"
#include "corvalane/workload/aes.h"
#include "corvalane/workload/sha.h"

namespace {

const CryptoForms& processor_forms() {
  static const CryptoForms forms = choose_crypto_forms(cpu::arm64_features(), cpu::x86_features());
  return forms;
}

std::atomic<bool>& portable_forced() {
  static std::atomic<bool> forced{false};
  return forced;
}

const char* form_suffix(CryptoForm form) {
  switch (form) {
    case CryptoForm::kPortable:
      return "portable";
    case CryptoForm::kArmv8:
      return "armv8";
    case CryptoForm::kX86:
      return "x86";
  }
  // Reached only for a value outside the enumerators.
  return "portable";
}

}  // namespace

CryptoForms choose_crypto_forms(const cpu::Arm64Features& arm64, const cpu::X86Features& x86) {
  CryptoForms forms;
  if (aes_armv8_available(arm64))
    forms.aes = CryptoForm::kArmv8;
  // Tested after the ARMv8 check, so when both report support the x86 form stands.
  if (aes_ni_available(x86))
    forms.aes = CryptoForm::kX86;
  if (sha1_armv8_available(arm64))
    forms.sha1 = CryptoForm::kArmv8;
  if (sha1_ni_available(x86))
    forms.sha1 = CryptoForm::kX86;
  return forms;
}

CryptoForms crypto_forms() {
  // Relaxed: the flag guards no other data, and a worker that sees it late
  // still runs a correct form.
  if (portable_forced().load(std::memory_order_relaxed))
    return CryptoForms{};
  return processor_forms();
}

void force_portable_crypto(bool forced) {
  portable_forced().store(forced, std::memory_order_relaxed);
}

int aes_ecb_encrypt_in(CryptoForm form,
                       const uint8_t* in,
                       uint8_t* out,
                       uint64_t size,
                       const uint8_t* key) {
  if (form == CryptoForm::kPortable)
    return aes_ecb_encrypt(in, out, size, key);
  // Compared with the processor's choice, not crypto_forms(), so a form fetched before
  // force_portable_crypto(true) still passes.
  CV_CHECK(form == processor_forms().aes);
#if defined(__aarch64__)
  // The build architecture alone picks the routine; the form only separates portable from
  // hardware.
  return aes_armv8_ecb_encrypt(in, out, size, key);
#elif defined(__x86_64__)
  return aes_ni_ecb_encrypt(in, out, size, key);
#else
  return aes_ecb_encrypt(in, out, size, key);
#endif
}

void sha1_in(CryptoForm form, const uint8_t* data, uint32_t length, uint8_t* digest) {
  if (form == CryptoForm::kPortable) {
    sha1(data, length, digest);
    return;
  }
  CV_CHECK(form == processor_forms().sha1);
#if defined(__aarch64__)
  sha1_armv8(data, length, digest);
#elif defined(__x86_64__)
  sha1_ni(data, length, digest);
#else
  sha1(data, length, digest);
#endif
}

std::string crypto_form_key(WorkloadType type) {
  switch (type) {
    case kWorkloadAES:
      // Goes through crypto_forms(), so while the portable forms are forced the key ends in
      // "portable".
      return std::string("workload_form.aes.") + form_suffix(crypto_forms().aes);
    case kWorkloadSHA1:
      return std::string("workload_form.sha1.") + form_suffix(crypto_forms().sha1);
    default:
      return std::string();
  }
}
