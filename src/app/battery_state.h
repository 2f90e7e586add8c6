#ifndef APP_BATTERY_STATE_H_
#define APP_BATTERY_STATE_H_

#include <cstdint>
#include <string>

#include "platform/battery.h"

namespace app {

// The battery codes the screens reason in. They are not the system object's
// codes (platform::BatteryState numbers charging 1 and unplugged 3, the
// screens number unplugged 1 and charging 2), so every crossing goes through
// the two functions below and never through a cast.
enum class DeviceBatteryState : int64_t {
  kUnknown = 0,
  kUnplugged = 1,
  kCharging = 2,
  kFull = 3,
};

// The screens' code for the reader's state. A supply that reports "Not
// charging" (plugged in but held, as a laptop that stops at 80 %) is read as
// full, so unplugging it counts as unplugging a full battery.
DeviceBatteryState device_battery_state(platform::BatteryState state);
platform::BatteryState system_battery_state(DeviceBatteryState state);

// The level as the screens take it: 0.0 to 1.0, or -1.0 when unknown.
float device_battery_level(int32_t percent);

// The state's name for the log: "UIDeviceBatteryStateUnplugged" and so on,
// "<unknown>" for a value outside the four.
const char* device_battery_state_name(DeviceBatteryState state);

// The level times 100 (a single-precision product) with no decimals and a
// percent sign: 0.57 gives "57%".
std::string battery_percent_text(float level);
// "Battery level: 57%", or "Battery level: -" when the level is unknown
// (rather than "-100%").
std::string battery_level_line(float level);
// The icon level of a battery level: the tenth, rounded half away from zero,
// times ten (0.94 gives 90, 0.95 gives 100, 0.05 gives 10, -1.0 gives -100).
int32_t battery_icon_level(float level);

}  // namespace app

#endif  // APP_BATTERY_STATE_H_
