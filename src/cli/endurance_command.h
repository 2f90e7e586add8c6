#ifndef CLI_ENDURANCE_COMMAND_H_
#define CLI_ENDURANCE_COMMAND_H_

#include <functional>
#include <string>
#include <string_view>

#include "cli/command_support.h"
#include "corvalane/endurance_run.h"

// What the battery and thermal commands share: the machine they read, with
// the test seams, and the wait for the end of a run.

// The environment variables that let a test run the commands on a made-up
// machine, as both commands' help texts list them.
extern const char kPowerSupplyRootVariable[];   // CORVALANE_TEST_POWER_SUPPLY_ROOT
extern const char kReportIntervalVariable[];    // CORVALANE_TEST_REPORT_INTERVAL
extern const char kEnduranceTestSeamsHelp[];

// Why an endurance run ended.
enum class EnduranceEnd {
  kFinished,     // the run ended by itself (the battery run's charger rule)
  kInterrupted,  // Ctrl-C
  kDuration,     // the time the command was given ran out
};

namespace cli_internal {

// The live machine, unless the environment says otherwise: the battery read
// under $CORVALANE_TEST_POWER_SUPPLY_ROOT (its sys/class/power_supply) and a
// report every $CORVALANE_TEST_REPORT_INTERVAL seconds (0.01 to 3600). False
// with *error for a value that is not usable.
[[nodiscard]] bool endurance_sources(drivers_internal::EnduranceSources* sources, std::string* error);

// What both commands do once their options are read: the machine with the
// test seams, the kind's results folder (`kind_folder` under
// `output_directory`, checked before the run) and the start-up. False, with
// the message printed and the exit status in *status, when the run cannot go
// ahead.
[[nodiscard]] bool prepare_endurance_run(CommandIo& io, std::string_view command, const std::string& output_directory,
                                         const char* kind_folder, drivers_internal::EnduranceSources* sources,
                                         std::string* folder, int* status);

// Calls `run` on a thread of its own while the calling thread waits for it,
// passing on the first Ctrl-C, and the end of `duration_seconds` when that
// is above 0, as one call of `cancel`. Installs the Ctrl-C handler for the
// time of the run (a second Ctrl-C ends the process). False with *error when
// `run` threw. Call it on the main thread with no other thread running.
[[nodiscard]] bool run_until_end(const std::function<void()>& run, const std::function<void()>& cancel,
                                 double duration_seconds, EnduranceEnd* end, std::string* error);

// The start of a run in seconds since 1970, which names its result.
double seconds_since_1970();

}  // namespace cli_internal

#endif  // CLI_ENDURANCE_COMMAND_H_
