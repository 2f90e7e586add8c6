#ifndef CORVALANE_WORKLOAD_CRYPTO_FORMS_H_
#define CORVALANE_WORKLOAD_CRYPTO_FORMS_H_

#include <cstdint>
#include <string>

#include "base/cpu_dispatch.h"
#include "corvalane/workload/workload_types.h"

// The one place that decides which form of AES-128 and SHA-1 the AES and
// SHA1 workloads run: the processor's cryptography instructions where it has
// them (ARMv8 on AArch64, AES-NI and SHA-NI on x86_64), the portable form
// otherwise. The forms give the same bytes; only the speed differs. Tests may
// force the portable forms. Any thread may call these functions.

enum class CryptoForm {
  kPortable,
  kArmv8,  // AArch64 cryptography extension
  kX86,    // AES-NI, SHA-NI
};

struct CryptoForms {
  CryptoForm aes = CryptoForm::kPortable;
  CryptoForm sha1 = CryptoForm::kPortable;
};

// The form each may run on a processor with these features, on the
// architecture this program was built for. Pure.
CryptoForms choose_crypto_forms(const cpu::Arm64Features& arm64, const cpu::X86Features& x86);

// The forms this process runs: the choice for this processor (decided once),
// or the portable forms while they are forced.
CryptoForms crypto_forms();

// Forces the portable forms (true) or returns to the processor's choice
// (false). The start-up forces them for the CORVALANE_PORTABLE_CRYPTO seam.
// A call during a run changes the form from the next worker call on.
void force_portable_crypto(bool forced);

// AES-128 ECB (the contract of aes_ecb_encrypt) and SHA-1 (that of sha1)
// through the given form.
// REQUIRES: form is kPortable or the one choose_crypto_forms() gives for this
// processor; another stops the program.
int aes_ecb_encrypt_in(CryptoForm form,
                       const uint8_t* in,
                       uint8_t* out,
                       uint64_t size,
                       const uint8_t* key);
void sha1_in(CryptoForm form, const uint8_t* data, uint32_t length, uint8_t* digest);

// The string-table key naming the form workload type runs in this process
// ("workload_form.aes.x86", ...); empty for a workload with one form only.
std::string crypto_form_key(WorkloadType type);

#endif  // CORVALANE_WORKLOAD_CRYPTO_FORMS_H_
