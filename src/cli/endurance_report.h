#ifndef CLI_ENDURANCE_REPORT_H_
#define CLI_ENDURANCE_REPORT_H_

#include <string>

#include "corvalane/document/battery_document.h"
#include "corvalane/document/stress_document.h"
#include "corvalane/document/thermal_document.h"

// The plain-text forms of the endurance results, which their documents do
// not render themselves: the report lines the battery and thermal commands
// print as a run goes on, and the whole result as `show` prints it. Numbers
// are written the same way under every locale. Each line ends in "\n".

// "    Time  Charge  Battery     Iterations  Duty cycle  Mean cycle"
std::string battery_report_header();
// "00:00:10    100%  on battery          98         51%    0.0512 s"
std::string battery_report_line(const BatteryResultNode& row);
// The run's totals: length, charge from and to, score and rate.
std::string battery_totals(const BatteryDocument& document);

// "  Time (s)  Frequency  Core  Target cycle  Mean cycle  Std. dev."
std::string thermal_report_header();
// "      5.02   2400 MHz     1      0.1000 s    0.0512 s   0.0031 s"
std::string thermal_report_line(const ThermalResultNode& row);

// A saved result's text: its totals, every report (every iteration of a
// stress run, with its statistics) and the system information.
std::string battery_text(const BatteryDocument& document);
std::string thermal_text(const ThermalDocument& document);
std::string stress_text(const StressDocument& document);

#endif  // CLI_ENDURANCE_REPORT_H_
