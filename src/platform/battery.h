#ifndef PLATFORM_BATTERY_H_
#define PLATFORM_BATTERY_H_

#include <cstdint>
#include <string_view>

#include "platform/system_source.h"

namespace platform {

// The program's own battery state codes.
enum class BatteryState : int32_t {
  kUnknown = 0,
  kCharging = 1,
  kFull = 2,
  kUnplugged = 3,  // running on the battery
};

struct BatteryReading {
  int32_t level = -1;  // percent; -1 when the machine reports none
  BatteryState state = BatteryState::kUnknown;
};

// A power supply's "status" text: "Charging", "Full", "Discharging",
// "Not charging" (plugged in but held, which counts as full) or "Unknown".
// Anything else is unknown.
BatteryState parse_battery_status(std::string_view text);

// The first supply in sys/class/power_supply (by name) whose type is
// "Battery" and whose scope is not "Device" (a mouse or a headset reports
// its own battery with that scope). Level from "capacity", state from
// "status". No such supply: level -1, state unknown. Safe on any thread.
BatteryReading read_battery(const SystemSource& source);

}  // namespace platform

#endif  // PLATFORM_BATTERY_H_
