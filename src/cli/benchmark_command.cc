/*
 * Implements the benchmark command. parse_benchmark_options reads the shared run options and
 * --output. run_benchmark prepares the results folder, builds a BenchmarkProgress and a
 * BenchmarkDriver, and hands a ResultRun to run_and_save. Its run step, run_driver, runs the
 * driver on a separate thread while the calling thread redraws the progress bar and forwards
 * Ctrl-C as driver->cancel(). The callback given to processor_run defers signals and stops the run
 * timer. The outcome then selects between a failure, a progress error, a cancellation and the
 * score tables.
 */
#include "cli/benchmark_command.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/ref_ptr.h"
#include "base/string_util.h"
#include "base/timer.h"
#include "cli/benchmark_progress.h"
#include "cli/endurance_command.h"
#include "corvalane/document/result_store.h"
#include "cli/run_options.h"
#include "cli/show_command.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/section_node.h"
#include "corvalane/document/workload_node.h"
#include "corvalane/document/workload_result_node.h"
#include "corvalane/run_outcome.h"
#include "platform/named_thread.h"
#include "platform/signals.h"

const char kBenchmarkUsage[] =
    "usage: corvalane benchmark [--iterations N] [--threads N] [--size 0|1]\n"
    "                           [--single-only|--multi-only] [--output DIR]\n"
    "\n"
    "Runs the processor benchmark: every workload single-threaded and multi-threaded,\n"
    "scored against its baseline, and saves the result. Ctrl-C cancels the run.\n"
    "  --output DIR    results folder (default: $XDG_DATA_HOME/corvalane, else\n"
    "                  ~/.local/share/corvalane); results go to its\n"
    "                  \"Processor Benchmarks\" folder and never replace another\n";

namespace {

constexpr std::string_view kBenchmarkName = "benchmark";
// Wake-up period of the waiting loop: about 200 ms at most pass between a Ctrl-C and
// driver->cancel(), and the bar redraws about five times a second.
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

// The names of the workloads the driver skips, in run order.
std::string skipped_workloads(const std::vector<WorkloadType>& not_built) {
  // Joins the names with commas: two workloads give "A, B", and an empty list gives "".
  std::string names;
  for (const WorkloadType id : not_built) {
    if (!names.empty())
      names += ", ";
    names += Metadata::workload_name(id);
  }
  return names;
}

std::string score_cell(bool ran, int score) {
  return ran ? std::to_string(score) : "-";
}

// The score table; "-" where a pass did not run, so it never reads as a 0.
void print_scores(std::ostream& out,
                  const BenchmarkDocument& document,
                  const DriverOptions& options) {
  // Each column shows a score only when its pass was requested in the options.
  const bool single = options.single_threaded;
  const bool multi = options.multi_threaded;
  out << string_format("\n%-18s %11s %11s\n", "Scores", "single-core", "multi-core");
  out << string_format("%-18s %11s %11s\n", "Overall", score_cell(single, document.score()).c_str(),
                       score_cell(multi, document.multicore_score()).c_str());
  for (const SectionNode* section : document.sections) {
    out << string_format("  %-16s %11s %11s\n", section->name.c_str(),
                         score_cell(single, section->score).c_str(),
                         score_cell(multi, section->multicore_score).c_str());
  }
}

// Says which workloads ran their multi-threaded pass on fewer threads than
// the run asked for (the memory workloads cap it).
void print_thread_caps(std::ostream& out,
                       const BenchmarkDocument& document,
                       const DriverOptions& options) {
  // Nothing to print without a multi-threaded pass or without the run's options in the document.
  if (!options.multi_threaded || document.options == nullptr)
    return;
  const int32_t asked = document.options->workers;
  std::map<int32_t, std::string> names_by_threads;
  for (const SectionNode* section : document.sections) {
    for (const WorkloadNode* workload : section->workloads) {
      if (workload->results.empty())
        continue;
      // The latest result's thread count is compared with the requested workers.
      const int32_t threads = workload->results.back()->threads;
      if (threads >= asked)
        continue;
      // Grouped by thread count in the map's ascending order: with 8 asked and two workloads at 4
      // threads, one line names both.
      std::string& names = names_by_threads[threads];
      names += (names.empty() ? "" : ", ") + workload->name;
    }
  }
  for (const auto& [threads, names] : names_by_threads) {
    out << "Multi-threaded " << names << " ran on " << threads << " thread(s), not " << asked
        << ": at most " << threads << " for these workloads.\n";
  }
}

// A carriage return redraws over the previous bar, and the trailing erase-to-end-of-line sequence
// removes what a longer earlier line left behind.
void draw_bar(CommandIo& io, BenchmarkProgress* progress, const Timer& run_timer) {
  *io.out << "\r" << progress_bar_line(progress->snapshot(), run_timer.elapsed(), io.columns)
          << "\x1b[K";
  io.out->flush();
}

// Runs the driver on a thread of its own while this thread redraws the
// progress bar and passes a Ctrl-C on to the driver. Rethrows what the run
// threw.
RefPtr<BenchmarkDocument> run_driver(BenchmarkDriver* driver,
                                     const DriverOptions& options,
                                     BenchmarkProgress* progress,
                                     const Timer& run_timer,
                                     const ScopedInterruptHandler& interrupt,
                                     CommandIo& io) {
  std::mutex mutex;
  std::condition_variable finished_changed;
  // finished is the only value read under the mutex; document and failure are read after join,
  // which orders those accesses.
  bool finished = false;  // Guarded by mutex.
  RefPtr<BenchmarkDocument> document;
  std::exception_ptr failure;

  // The empty bar first, before the driver can take a step.
  if (io.terminal)
    draw_bar(io, progress, run_timer);
  std::thread runner = platform::start_thread("benchmark run", [&] {
    try {
      document = driver->run_benchmarks(&options);
    } catch (...) {
      failure = std::current_exception();
    }
    // Set under the mutex so the waiting loop cannot check finished and then miss the
    // notification.
    std::lock_guard<std::mutex> hold(mutex);
    finished = true;
    finished_changed.notify_all();
  });

  {
    std::unique_lock<std::mutex> hold(mutex);
    while (!finished) {
      // Returns on notification or after the interval; a spurious wake-up only causes an extra
      // check.
      finished_changed.wait_for(hold, kRedrawInterval);
      if (interrupt.cancelled())
        driver->cancel();
      // Skipped once finished, since the final bar is drawn after join.
      if (io.terminal && !finished)
        draw_bar(io, progress, run_timer);
    }
  }
  // Joined before document or failure is read.
  runner.join();
  if (io.terminal) {
    // The last state, so a finished run shows its full count.
    draw_bar(io, progress, run_timer);
    *io.out << "\n";
  }
  if (failure)
    std::rethrow_exception(failure);
  return document;
}

// Prints where the saved result went, or why it could not be saved.
int report_saved(CommandIo& io, const RunOutcome& outcome) {
  // Any kind other than kSaved here is a save failure; the caller has already handled failed and
  // cancelled runs.
  if (outcome.kind() != RunOutcome::Kind::kSaved) {
    return report_failure(io, kBenchmarkName,
                          "cannot save the result: " + outcome.save_status().message());
  }
  *io.out << "\n" << *outcome.record().title << "\n" << saved_pair_lines(outcome.paths());
  return 0;
}

}  // namespace

bool parse_benchmark_options(int argc,
                             const char* const* argv,
                             BenchmarkCommandOptions* options,
                             std::string* error) {
  cli_internal::OptionReader reader(argc, argv);
  while (reader.next(&options->help)) {
    // The shared run options are tried first. kNotOne means the argument is none of them and may
    // be --output.
    switch (cli_internal::read_run_option(&reader, &options->driver, error)) {
      case cli_internal::RunOption::kRead:
        continue;
      case cli_internal::RunOption::kBad:
        return false;
      case cli_internal::RunOption::kNotOne:
        break;
    }
    if (reader.is("--output")) {
      if (!cli_internal::read_output_option(&reader, &options->output_directory, error))
        return false;
      continue;
    }
    *error = reader.unexpected();
    return false;
  }
  return true;
}

int run_benchmark(const BenchmarkCommandOptions& options,
                  CommandIo& io,
                  BenchmarkDriver::FactoryLookup lookup) {
  std::string folder;
  std::string error;
  // The folder is checked before command_startup, so a bad --output fails before anything runs.
  if (!prepare_results_folder(options.output_directory, kProcessorResultsFolder, &folder, &error)) {
    return report_failure(io, kBenchmarkName, error);
  }
  if (!command_startup(io, kBenchmarkName))
    return 1;

  if (const std::string warning = cli_internal::one_iteration_warning(options.driver);
      !warning.empty()) {
    *io.err << "corvalane benchmark: " << warning << "\n";
  }
  Timer run_timer;
  // Started before the driver and progress are built, and stopped by the callback passed to
  // processor_run, so the printed run time covers setup and the run.
  run_timer.start();
  const WorkloadOptions workload_options = BenchmarkDriver::workload_options(options.driver);
  RefPtr<BenchmarkProgress> progress =
      adopt_ref(new BenchmarkProgress(0, &run_timer, io.terminal ? nullptr : io.err));
  RefPtr<BenchmarkDriver> driver = adopt_ref(new BenchmarkDriver(progress.get()));
  driver->set_factory_lookup(lookup);
  const std::vector<WorkloadType> not_built = driver->workloads_not_built();
  if (!not_built.empty()) {
    *io.out << "Not built yet, skipped: " << skipped_workloads(not_built) << "\n";
  }
  // The driver reports its own total with every step; the plan says which of
  // those steps show.
  progress->set_step_plan(driver->step_plan(workload_options));

  // Stays null if the callback never runs, in which case finish_held_signals receives nullptr.
  std::unique_ptr<platform::DeferredSignals> hold_signals;
  // Overwritten by run_and_save; the initial value only gives outcome a state.
  RunOutcome outcome = RunOutcome::cancelled();
  {
    // Scoped so the interrupt handler covers the run and the save, and is gone before the results
    // are printed.
    ScopedInterruptHandler interrupt;
    ResultRun run = processor_run(driver.get(), &options.driver, ResultStore(folder),
                                  cli_internal::seconds_since_1970, [&] {
                                    // From here on a signal waits until the
                                    // result is saved.
                                    hold_signals = std::make_unique<platform::DeferredSignals>();
                                    // A press between the driver's end and now
                                    // still cancels.
                                    if (interrupt.cancelled())
                                      driver->cancel();
                                    run_timer.stop();
                                  });
    run.run = [&]() -> RefPtr<Document> {
      return run_driver(driver.get(), options.driver, progress.get(), run_timer, interrupt, io);
    };
    outcome = run_and_save(run);
  }

  int status = 0;
  // The order of checks matters: a thrown failure first, then an error recorded by the progress,
  // then cancellation with status 130, and only then the scores and the saved paths.
  if (outcome.kind() == RunOutcome::Kind::kFailed) {
    status = report_failure(io, kBenchmarkName, outcome.failure());
  } else if (progress->has_error()) {
    *io.err << progress->error_title() << "\n" << progress->error_body() << "\n";
    status = 1;
  } else if (outcome.kind() == RunOutcome::Kind::kCancelled) {
    *io.err << "Cancelled.\n";
    status = 130;
  } else {
    const auto& result = static_cast<const BenchmarkDocument&>(*outcome.document());
    print_scores(*io.out, result, options.driver);
    print_thread_caps(*io.out, result, options.driver);
    status = report_saved(io, outcome);
    // The run time is printed only after a successful save.
    if (status == 0)
      *io.out << "Run time " << run_timer.elapsed_string() << "\n";
  }
  return finish_held_signals(io, hold_signals.get(), status);
}

int run_benchmark_command(int argc, const char* const* argv, CommandIo& io) {
  BenchmarkCommandOptions options;
  // The results folder and the start-up are run_benchmark's, which tests
  // call with options of their own.
  if (const std::optional<int> ended =
          read_command_line(io, {.name = kBenchmarkName,
                                 .parse =
                                     [&](std::string* error) {
                                       return parse_benchmark_options(argc, argv, &options, error);
                                     },
                                 .help = &options.help,
                                 .usage = kBenchmarkUsage,
                                 .usage_more = kRunOptionsHelp})) {
    return *ended;
  }
  // The factory lookup is left to its default argument.
  return run_benchmark(options, io);
}
