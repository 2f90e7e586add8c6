/*
 * Maps the ACPI platform profile file to a PowerMode. A missing file means not supported, the
 * trimmed text "low-power" means low power, and anything else is normal.
 */
#include "platform/power_profile.h"

#include <optional>
#include <string>

#include "platform/cpuinfo.h"

namespace platform {

PowerMode parse_platform_profile(std::string_view text) {
  return strip_text(text) == "low-power" ? PowerMode::kLowPower : PowerMode::kNormal;
}

PowerMode read_power_mode(const SystemSource& source) {
  std::optional<std::string> text = source.read_file("sys/firmware/acpi/platform_profile");
  return text ? parse_platform_profile(*text) : PowerMode::kNotSupported;
}

}  // namespace platform
