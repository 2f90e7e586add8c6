/*
 * Turns battery, thermal and stress results into fixed-width text tables. Each header and line
 * pair shares its column widths, so the report lines a command prints during a run match the table
 * battery_text and thermal_text print after their totals. Every *_text ends with the document's
 * own metrics text. The stress statistics are read from the document's mustache hash map and
 * rendered under the classic locale, so decimal points do not change with the user's settings.
 */
#include "cli/endurance_report.h"

#include <locale>
#include <memory>
#include <sstream>

#include "base/string_util.h"
#include "base/timer.h"
#include "mustache/hash_map.h"
#include "mustache/object.h"
#include "platform/battery.h"

namespace {

std::string state_name(int32_t state) {
  // A stored number that matches no enumerator leaves the switch and is shown as "unknown", as
  // kUnknown is.
  switch (static_cast<platform::BatteryState>(state)) {
    case platform::BatteryState::kCharging:
      return "charging";
    case platform::BatteryState::kFull:
      return "full";
    case platform::BatteryState::kUnplugged:
      return "on battery";
    case platform::BatteryState::kUnknown:
      break;
  }
  return "unknown";
}

// "85%", or "unknown" for the -1 of a machine without a battery.
std::string level_text(int32_t level) {
  // Any negative level, not only -1, shows as "unknown".
  return level < 0 ? "unknown" : std::to_string(level) + "%";
}

// "  Label" padded to 24 columns, then the value.
std::string field(const char* label, const std::string& value) {
  // Two spaces and a label padded to 22 put every value at column 24; "Iterations per second" is
  // 21 characters and fits, a longer label would shift its value right.
  return string_format("  %-22s%s\n", label, value.c_str());
}

std::string system_information(const Document& document) {
  return "\nSystem Information\n" + document.text_metrics();
}

// A statistic of the stress map as the page shows it.
std::string map_value(const mustache::HashMap& map, const char* key) {
  // dynamic_cast gives null both for a null entry and for one that is not a Value, and either
  // prints as an empty field.
  const auto* value = dynamic_cast<const mustache::detail::Value*>(map.get(key));
  if (value == nullptr)
    return "";
  std::ostringstream out;
  // The classic locale writes 0.5 as "0.5" even where the global locale would use a comma.
  out.imbue(std::locale::classic());
  value->render(&out);
  return out.str();
}

}  // namespace

std::string battery_report_header() {
  // Widths match battery_report_line: "%9d%%" is 9 digits and a percent sign under the 10-wide
  // "Duty cycle", and "%8.4f s" fills the 10-wide "Mean cycle".
  return string_format("%8s  %6s  %-10s  %10s  %10s  %10s\n", "Time", "Charge", "Battery",
                       "Iterations", "Duty cycle", "Mean cycle");
}

std::string battery_report_line(const BatteryResultNode& row) {
  // A duty cycle of 51 prints as "      51%", right-aligned under its heading.
  return string_format("%8s  %6s  %-10s  %10d  %9d%%  %8.4f s\n",
                       Timer::elapsed_string(row.timestamp).c_str(),
                       level_text(row.battery_level).c_str(), state_name(row.battery_state).c_str(),
                       row.iterations, row.duty_cycle, row.runtime_mean);
}

std::string battery_totals(const BatteryDocument& document) {
  return field("Score", std::to_string(document.run_score)) +
         field("Run time", Timer::elapsed_string(document.battery_runtime)) +
         field("Starting charge", level_text(document.initial_battery_level)) +
         field("Final charge", level_text(document.final_battery_level)) +
         field("Iterations", std::to_string(document.iterations)) +
         field("Iterations per second", string_format("%.1f", document.iterations_second));
}

std::string thermal_report_header() {
  return string_format("%10s  %9s  %4s  %12s  %10s  %9s\n", "Time (s)", "Frequency", "Core",
                       "Target cycle", "Mean cycle", "Std. dev.");
}

std::string thermal_report_line(const ThermalResultNode& row) {
  const std::string frequency = std::to_string(row.frequency) + " MHz";
  // The unit is joined first so it sits inside the 9-column field: 2400 becomes " 2400 MHz";
  // "%10.4f s" fills the 12-column "Target cycle".
  return string_format("%10.2f  %9s  %4d  %10.4f s  %8.4f s  %7.4f s\n", row.timestamp,
                       frequency.c_str(), row.core, row.runtime_target, row.runtime_mean,
                       row.runtime_stddev);
}

std::string battery_text(const BatteryDocument& document) {
  std::string text =
      "Battery Benchmark\n" + battery_totals(document) + "\n" + battery_report_header();
  for (const BatteryResultNode* row : document.results)
    text += battery_report_line(*row);
  return text + system_information(document);
}

std::string thermal_text(const ThermalDocument& document) {
  std::string text =
      "Thermal Benchmark\n" + field("Run time", string_format("%.1f s", document.thermal_runtime)) +
      field("Reports", std::to_string(document.results.size())) + "\n" + thermal_report_header();
  for (const ThermalResultNode* row : document.results)
    text += thermal_report_line(*row);
  return text + system_information(document);
}

std::string stress_text(const StressDocument& document) {
  // The map is owned here and freed when the function returns; it is dereferenced without a null
  // check.
  const std::unique_ptr<mustache::HashMap> map(document.mustache_hash_map());
  std::string text =
      "Stress Test\n" + field("Score", std::to_string(document.run_score)) +
      field("Iterations", map_value(*map, "iterations")) +
      field("Median", map_value(*map, "median")) + field("Mean", map_value(*map, "mean")) +
      field("Minimum", map_value(*map, "minimum")) + field("Maximum", map_value(*map, "maximum")) +
      field("Standard deviation", map_value(*map, "stddev")) +
      field("Run time", string_format("%.1f s", document.runtime)) + "\n" +
      string_format("%9s  %10s  %10s\n", "Iteration", "Score", "Run time");
  int iteration = 0;
  // Iterations are numbered from 1 in the document's order, whatever each result holds.
  for (const StressResultNode* result : document.results) {
    text += string_format("%9d  %10d  %8.2f s\n", ++iteration, result->score, result->runtime);
  }
  return text + system_information(document);
}
