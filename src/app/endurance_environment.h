#ifndef APP_ENDURANCE_ENVIRONMENT_H_
#define APP_ENDURANCE_ENVIRONMENT_H_

#include <memory>
#include <string>

#include "app/battery_monitor.h"
#include "app/operations/endurance_operation.h"
#include "platform/event_loop.h"
#include "platform/preferences.h"
#include "platform/seams.h"
#include "platform/system_source.h"
#include "platform/sequence_checker.h"

namespace app {

// What the battery and thermal screens share in the running application:
// the battery as they watch it (polled once a second on the loop), the user
// defaults, and the setup of each run.
//
// Two settings come from the process's test seams:
//   CORVALANE_TEST_POWER_SUPPLY_ROOT  a folder holding sys/class/power_supply,
//       read instead of the machine's by the screens and the battery run;
//   CORVALANE_APP_ENDURANCE_SCALE     a factor (2 to 1000) by which the runs'
//       clock goes faster than real time, so a 10-second report comes after
//       10 / factor real seconds; the battery is polled that much faster too.
//
// Loop thread only (checked in debug and sanitizer builds).
class EnduranceEnvironment {
 public:
  // The loop must outlive the environment.
  explicit EnduranceEnvironment(platform::EventLoop& loop,
                                platform::Preferences& defaults = platform::standard_preferences(),
                                const platform::Seams& seams = platform::Seams());
  EnduranceEnvironment(const EnduranceEnvironment&) = delete;
  EnduranceEnvironment& operator=(const EnduranceEnvironment&) = delete;

  platform::EventLoop& loop() const { return loop_; }
  BatteryMonitor& battery() { return battery_; }
  platform::Preferences& defaults() const { return defaults_; }
  // A run's setup: the live machine but for the two settings above.
  EnduranceRunSetup run_setup() const;

  const platform::SystemSource& battery_source() const { return battery_source_; }

 private:
  platform::EventLoop& loop_;
  platform::Preferences& defaults_;
  platform::SystemSource battery_source_;
  double time_scale_;
  BatteryMonitor battery_;
  platform::SequenceChecker sequence_checker_;
};

// The time factor a CORVALANE_APP_ENDURANCE_SCALE text asks for: a whole
// number from 2 to 1000; 1 (real time) for anything else.
double endurance_time_scale(const std::string& text);

}  // namespace app

#endif  // APP_ENDURANCE_ENVIRONMENT_H_
