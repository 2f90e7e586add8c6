#include "base/cpu_dispatch.h"

#if defined(__aarch64__)
#include <sys/auxv.h>
#endif

namespace cpu {

bool has_fma() {
#if CV_HAVE_FMA_VARIANT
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

}  // namespace cpu
