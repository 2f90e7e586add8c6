#ifndef PLATFORM_POWER_PROFILE_H_
#define PLATFORM_POWER_PROFILE_H_

#include <cstdint>
#include <string_view>

#include "platform/system_source.h"

namespace platform {

// The program's power mode codes.
enum class PowerMode : int64_t {
  kNotSupported = 0,
  kNormal = 1,
  kLowPower = 2,
};

// The ACPI platform profile text: "low-power" is the low-power mode, any
// other profile ("balanced", "performance", "quiet", ...) is normal.
PowerMode parse_platform_profile(std::string_view text);

// sys/firmware/acpi/platform_profile; not supported when it is missing.
PowerMode read_power_mode(const SystemSource& source);

}  // namespace platform

#endif  // PLATFORM_POWER_PROFILE_H_
