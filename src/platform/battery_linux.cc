/*
 * Reads the battery from a SystemSource's view of the power-supply tree. read_battery walks the
 * supplies in the order list_directory gives them, skips non-batteries and device-scoped ones, and
 * fills a reading from the first match. It passes that supply's status text to
 * parse_battery_status; a missing capacity or status file leaves the default value.
 */
#include "platform/battery.h"

#include <optional>
#include <string>

#include "platform/cpuinfo.h"

namespace platform {

BatteryState parse_battery_status(std::string_view text) {
  text = strip_text(text);
  if (text == "Charging")
    return BatteryState::kCharging;
  if (text == "Full" || text == "Not charging")
    return BatteryState::kFull;
  if (text == "Discharging")
    return BatteryState::kUnplugged;
  return BatteryState::kUnknown;
}

BatteryReading read_battery(const SystemSource& source) {
  const std::string supplies = "sys/class/power_supply/";
  for (const std::string& name : source.list_directory(supplies)) {
    const std::string directory = supplies + name + "/";
    std::optional<std::string> type = source.read_file(directory + "type");
    if (!type || strip_text(*type) != "Battery")
      continue;
    std::optional<std::string> scope = source.read_file(directory + "scope");
    // A missing scope file does not skip the supply; only a scope of Device does.
    if (scope && strip_text(*scope) == "Device")
      continue;

    BatteryReading reading;
    std::optional<std::string> capacity = source.read_file(directory + "capacity");
    std::optional<int64_t> percent = capacity ? parse_decimal(*capacity) : std::nullopt;
    // A capacity that does not parse, or lies outside 0..100 (say 105), is not clamped: level
    // stays -1.
    if (percent && *percent >= 0 && *percent <= 100)
      reading.level = static_cast<int32_t>(*percent);
    std::optional<std::string> status = source.read_file(directory + "status");
    if (status)
      reading.state = parse_battery_status(*status);
    return reading;
  }
  return BatteryReading();
}

}  // namespace platform
