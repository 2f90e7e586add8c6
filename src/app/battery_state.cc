/*
 * Converts between the reader's battery codes and the screens' codes, and turns a reader percent
 * into a 0 to 1 level. It also formats levels as log names, percent text and icon steps for the
 * screens.
 */
#include "app/battery_state.h"

#include <cmath>
#include <cstdio>

namespace app {

DeviceBatteryState device_battery_state(platform::BatteryState state) {
  switch (state) {
    case platform::BatteryState::kCharging:
      return DeviceBatteryState::kCharging;
    case platform::BatteryState::kFull:
      return DeviceBatteryState::kFull;
    case platform::BatteryState::kUnplugged:
      return DeviceBatteryState::kUnplugged;
    case platform::BatteryState::kUnknown:
      break;
  }
  // Unknown, and any value outside the named cases, falls out of the switch to unknown.
  return DeviceBatteryState::kUnknown;
}

platform::BatteryState system_battery_state(DeviceBatteryState state) {
  switch (state) {
    case DeviceBatteryState::kCharging:
      return platform::BatteryState::kCharging;
    case DeviceBatteryState::kFull:
      return platform::BatteryState::kFull;
    case DeviceBatteryState::kUnplugged:
      return platform::BatteryState::kUnplugged;
    case DeviceBatteryState::kUnknown:
      break;
  }
  return platform::BatteryState::kUnknown;
}

float device_battery_level(int32_t percent) {
  // Out-of-range input maps to the unknown level: 101 and -1 both give -1.0, while 57 gives 0.57.
  if (percent < 0 || percent > 100)
    return -1.0f;
  return static_cast<float>(percent) / 100.0f;
}

const char* device_battery_state_name(DeviceBatteryState state) {
  switch (state) {
    case DeviceBatteryState::kUnknown:
      return "UIDeviceBatteryStateUnknown";
    case DeviceBatteryState::kUnplugged:
      return "UIDeviceBatteryStateUnplugged";
    case DeviceBatteryState::kCharging:
      return "UIDeviceBatteryStateCharging";
    case DeviceBatteryState::kFull:
      return "UIDeviceBatteryStateFull";
  }
  return "<unknown>";
}

std::string battery_percent_text(float level) {
  char text[32];
  // The product is widened to double only for printf's %f; the rounding to a whole percent is
  // printf's own.
  std::snprintf(text, sizeof(text), "%0.0f%%", static_cast<double>(level * 100.0f));
  return text;
}

std::string battery_level_line(float level) {
  if (level < 0.0f)
    return "Battery level: -";
  return "Battery level: " + battery_percent_text(level);
}

int32_t battery_icon_level(float level) {
  // For 0.57, round(5.7) is 6, which gives 60. The rounding happens before the times-ten, so the
  // result is always a multiple of ten.
  return static_cast<int32_t>(std::round(level * 10.0f)) * 10;
}

}  // namespace app
