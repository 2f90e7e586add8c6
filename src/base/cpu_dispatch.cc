/*
 * Reports processor features: whether the FMA kernel copies may run, and which AArch64 and x86
 * crypto extensions exist. Live queries read the hardware word and hand it to pure bit decoders
 * that tests can call directly. Other architectures report nothing.
 */
#include "base/cpu_dispatch.h"

#if defined(__aarch64__)
#include <sys/auxv.h>
#endif
#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace cpu {

bool has_fma() {
#if CV_HAVE_FMA_VARIANT
  // Fills the data that __builtin_cpu_supports reads, which may still be unset when this runs
  // early, such as from a static initialiser.
  __builtin_cpu_init();
  return __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

Arm64Features arm64_features_from_hwcap(uint64_t hwcap) {
  Arm64Features features;
  features.aes = (hwcap & kHwcapAes) != 0;
  features.pmull = (hwcap & kHwcapPmull) != 0;
  features.sha1 = (hwcap & kHwcapSha1) != 0;
  features.sha2 = (hwcap & kHwcapSha2) != 0;
  return features;
}

Arm64Features arm64_features() {
#if defined(__aarch64__)
  return arm64_features_from_hwcap(getauxval(AT_HWCAP));
#else
  return Arm64Features{};
#endif
}

X86Features x86_features_from_cpuid(uint32_t leaf1_ecx, uint32_t leaf7_ebx) {
  X86Features features;
  features.aes = (leaf1_ecx & kCpuidAes) != 0;
  features.sha = (leaf7_ebx & kCpuidSha) != 0;
  features.sse41 = (leaf1_ecx & kCpuidSse41) != 0;
  features.ssse3 = (leaf1_ecx & kCpuidSsse3) != 0;
  return features;
}

X86Features x86_features() {
#if defined(__x86_64__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  // A zero return means leaf 1 is beyond the highest supported leaf, so no feature is reported.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0)
    return X86Features{};
  const uint32_t leaf1_ecx = ecx;
  // Leaf 7 exists only where the highest basic leaf reaches it.
  uint32_t leaf7_ebx = 0;
  if (__get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    leaf7_ebx = ebx;
  }
  return x86_features_from_cpuid(leaf1_ecx, leaf7_ebx);
#else
  return X86Features{};
#endif
}

}  // namespace cpu
