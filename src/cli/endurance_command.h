#ifndef CLI_ENDURANCE_COMMAND_H_
#define CLI_ENDURANCE_COMMAND_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/command_support.h"
#include "corvalane/endurance_run.h"
#include "platform/signals.h"

// What the battery and thermal commands share: the machine they read, with
// the test seams, and the wait for the end of a run.

// Why an endurance run ended.
enum class EnduranceEnd {
  kFinished,     // the run ended by itself (the battery run's charger rule)
  kInterrupted,  // Ctrl-C
  kDuration,     // the time the command was given ran out
  kSignalled,    // SIGTERM or SIGHUP: the result is saved, then the process
                 // ends by that signal
};

namespace cli_internal {

// The live machine, unless the seams say otherwise: the battery read under
// seams.power_supply_root (its sys/class/power_supply) and a report every
// seams.report_interval seconds (0.01 to 3600). False with *error for a
// value that is not usable.
[[nodiscard]] bool endurance_sources(const platform::Seams& seams,
                                     endurance::EnduranceSources* sources,
                                     std::string* error);

// Reads the options both commands take: --output DIR and, when `duration`
// is not null, --duration SECONDS (1 to 8640000). False with *error naming
// the offending argument.
[[nodiscard]] bool parse_endurance_options(int argc,
                                           const char* const* argv,
                                           std::string* output_directory,
                                           int64_t* duration,
                                           bool* help,
                                           std::string* error);

// The start both commands share: start_command (`start` gives the name,
// the command line and the usage), with the test seams after --help's text
// and, after the start-up, the machine with the test seams and the kind's
// results folder (`kind_folder` under `output_directory`, which `parse`
// fills; checked before the run). Nullopt to go ahead; otherwise the message is printed and the
// exit status returned.
[[nodiscard]] std::optional<int> start_endurance_command(CommandIo& io,
                                                         CommandStart start,
                                                         const std::string& output_directory,
                                                         const char* kind_folder,
                                                         endurance::EnduranceSources* sources,
                                                         std::string* folder);

// Calls `run` on a thread of its own while the calling thread waits for it,
// passing on the first Ctrl-C, SIGTERM or SIGHUP, and the end of
// `duration_seconds` when that is above 0, as one call of `cancel`.
// Installs the handlers of those signals for the time of the run (a second
// one ends the process at once). *stop_signal is the number of the SIGTERM
// or SIGHUP that ended the run (*end is then kSignalled), else 0. Rethrows
// what `run` threw, for run_and_save() to put in words. Call it on the main
// thread with no other thread running.
void run_until_end(const std::function<void()>& run,
                   const std::function<void()>& cancel,
                   double duration_seconds,
                   EnduranceEnd* end,
                   int* stop_signal);

// The end of an endurance command once its result is saved or the save
// failed: a run that SIGTERM or SIGHUP stopped ends the process by that
// signal (the status a parent expects of it), after the output is flushed;
// otherwise a signal held back during the save is delivered, else `status`
// is returned.
int finish_endurance_command(CommandIo& io,
                             platform::DeferredSignals* held,
                             int stop_signal,
                             int status);

// How a run that `stop_signal` ended says so: "Stopped by SIGTERM." or
// "Stopped by SIGHUP.".
std::string stop_signal_text(int stop_signal);

// The start of a run in seconds since 1970, which names its result.
double seconds_since_1970();

}  // namespace cli_internal

#endif  // CLI_ENDURANCE_COMMAND_H_
