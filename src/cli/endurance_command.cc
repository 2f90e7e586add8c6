/*
 * Holds what the battery and thermal commands share: reading their options, a start-up that builds
 * the machine sources from the test seams, and a wait that runs the benchmark on its own thread
 * while the main thread watches for Ctrl-C, SIGTERM, SIGHUP or a time limit. A command calls
 * start_endurance_command, then run_until_end, then finish_endurance_command once its result is
 * saved. The SIGTERM and SIGHUP handler only stores the signal number in g_stop_signal, which the
 * waiting loop polls.
 */
#include "cli/endurance_command.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>

#include "corvalane/document/result_files.h"
#include "platform/battery.h"
#include "platform/named_thread.h"
#include "platform/system_source.h"

namespace {

// The waiting thread wakes at least this often to look for a cancel reason, since nothing notifies
// it when a signal arrives.
constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr int64_t kMaxDuration = 8640000;  // 100 days

std::atomic<int> g_stop_signal{0};
// The build fails where this atomic would need a lock, which a signal handler must not take.
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

extern "C" void on_stop_signal(int signal_number) {
  g_stop_signal.store(signal_number);
  // A second one ends the process at once.
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
}

// Catches SIGTERM and SIGHUP while it lives, so that a run the system or a
// closing terminal stops is saved as one Ctrl-C stops. Main thread only.
class ScopedStopSignals {
 public:
  ScopedStopSignals() {
    // Cleared so a signal stored during an earlier run does not end this one at once.
    g_stop_signal.store(0);
    std::signal(SIGTERM, on_stop_signal);
    std::signal(SIGHUP, on_stop_signal);
  }
  ScopedStopSignals(const ScopedStopSignals&) = delete;
  ScopedStopSignals& operator=(const ScopedStopSignals&) = delete;
  // Default actions come back, so a stop signal after the run ends the process instead of being
  // stored.
  ~ScopedStopSignals() {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGHUP, SIG_DFL);
  }

  int received() const { return g_stop_signal.load(); }
};

}  // namespace

namespace cli_internal {

bool endurance_sources(const platform::Seams& seams,
                       endurance::EnduranceSources* sources,
                       std::string* error) {
  *sources = endurance::EnduranceSources::live();
  // Empty keeps the live battery; otherwise the source is captured by value, so the lambda does
  // not depend on this function's locals.
  if (!seams.power_supply_root.empty()) {
    const platform::SystemSource battery_source(seams.power_supply_root, platform::KernelFacts());
    sources->battery = [battery_source] { return platform::read_battery(battery_source); };
  }
  if (const std::string& interval = seams.report_interval; !interval.empty()) {
    // "0.5" gives a report every half second; "0", "abc" or "5s" fail, and the message names the
    // seam.
    if (!parse_number(std::string_view(interval), 0.01, 3600.0, &sources->report_interval)) {
      *error = std::string(platform::Seams::kReportInterval) +
               " must be a number of seconds from 0.01 to 3600, not '" + interval + "'";
      return false;
    }
  }
  return true;
}

bool parse_endurance_options(int argc,
                             const char* const* argv,
                             std::string* output_directory,
                             int64_t* duration,
                             bool* help,
                             std::string* error) {
  OptionReader reader(argc, argv);
  while (reader.next(help)) {
    if (reader.is("--output")) {
      if (!read_output_option(&reader, output_directory, error))
        return false;
      continue;
    }
    // With `duration` null this branch never matches, so a command without a time limit reports
    // --duration through unexpected().
    if (duration != nullptr && reader.is("--duration")) {
      if (!read_number_option<int64_t>(&reader, 1, kMaxDuration, duration, error))
        return false;
      continue;
    }
    *error = reader.unexpected();
    return false;
  }
  return true;
}

std::optional<int> start_endurance_command(CommandIo& io,
                                           CommandStart start,
                                           const std::string& output_directory,
                                           const char* kind_folder,
                                           endurance::EnduranceSources* sources,
                                           std::string* folder) {
  platform::Seams seams;
  start.seams = &seams;
  // The seams are only read during start_command, so the sources and the results folder can be set
  // up only after it returns nullopt.
  if (const std::optional<int> ended = start_command(io, start))
    return ended;
  std::string error;
  if (!endurance_sources(seams, sources, &error) ||
      !prepare_results_folder(output_directory, kind_folder, folder, &error)) {
    // A bad seam value or an unusable results folder ends the command with status 1 before any run
    // starts.
    return report_failure(io, start.name, error);
  }
  return std::nullopt;
}

void run_until_end(const std::function<void()>& run,
                   const std::function<void()>& cancel,
                   double duration_seconds,
                   EnduranceEnd* end,
                   int* stop_signal) {
  std::mutex mutex;
  std::condition_variable finished_changed;
  bool finished = false;  // Guarded by mutex.
  std::exception_ptr failure;
  *end = EnduranceEnd::kFinished;
  *stop_signal = 0;

  // Both handlers are in place before the runner starts and stay until this function returns,
  // after the runner is joined.
  ScopedInterruptHandler interrupt;
  ScopedStopSignals stop_signals;
  const auto started = std::chrono::steady_clock::now();
  std::thread runner = platform::start_thread("test run", [&] {
    // Carried to the waiting thread, which reads it once it has joined this
    // one.
    try {
      run();
    } catch (...) {
      // Kept for the waiting thread, which rethrows it after the join.
      failure = std::current_exception();
    }
    std::lock_guard<std::mutex> hold(mutex);
    // Set under the mutex, so the waiter cannot test `finished` and then miss this wake-up.
    finished = true;
    finished_changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> hold(mutex);
    while (!finished) {
      // A timed wait because Ctrl-C, the stop signals and the time limit only change flags or the
      // clock; nothing notifies on them.
      finished_changed.wait_for(hold, kPollInterval);
      // Once *end is set, cancel() has been called; the loop then only waits for the run to
      // finish, so cancel() is called at most once.
      if (finished || *end != EnduranceEnd::kFinished)
        continue;
      const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
      // The order decides which end is reported when several hold at one poll: Ctrl-C before a
      // stop signal, before the time limit. With duration 60 and a SIGTERM seen at 61 s, the end
      // is kSignalled.
      if (interrupt.cancelled()) {
        *end = EnduranceEnd::kInterrupted;
      } else if (const int received = stop_signals.received(); received != 0) {
        *end = EnduranceEnd::kSignalled;
        *stop_signal = received;
      } else if (duration_seconds > 0 && elapsed.count() >= duration_seconds) {
        *end = EnduranceEnd::kDuration;
      } else {
        continue;
      }
      // Runs with the mutex held, so cancel() must not wait for the runner to finish: the runner
      // needs this mutex to set `finished`.
      cancel();
    }
  }
  // Joined before rethrowing, since the runner refers to this function's locals by reference.
  runner.join();
  if (failure)
    std::rethrow_exception(failure);
}

int finish_endurance_command(CommandIo& io,
                             platform::DeferredSignals* held,
                             int stop_signal,
                             int status) {
  // A stop signal ends the process even when the save failed; the streams are flushed first so
  // text already written is not left in their buffers.
  if (stop_signal != 0) {
    io.out->flush();
    io.err->flush();
    platform::die_by_signal(stop_signal);
  }
  return finish_held_signals(io, held, status);
}

std::string stop_signal_text(int stop_signal) {
  // Any value but SIGHUP, 0 included, gives the SIGTERM text.
  return stop_signal == SIGHUP ? "Stopped by SIGHUP." : "Stopped by SIGTERM.";
}

// Wall-clock time rather than steady_clock, since the value names the result; fractions of a
// second are kept.
double seconds_since_1970() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace cli_internal
