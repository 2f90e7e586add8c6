#include "cli/benchmark_command.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "base/logging.h"
#include "base/timer.h"
#include "cli/benchmark_options.h"
#include "cli/benchmark_progress.h"
#include "cli/result_files.h"
#include "cli/show_command.h"
#include "corvalane/benchmark_driver.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/section_node.h"
#include "platform/paths.h"
#include "platform/terminal.h"
#include "sysinfo/sysinfo.h"

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void on_benchmark_interrupt(int) {
  g_interrupted.store(true);
  // A second Ctrl-C ends the process at once.
  std::signal(SIGINT, SIG_DFL);
}

int fail(const std::string& message) {
  std::fprintf(stderr, "corvalane benchmark: %s\n", message.c_str());
  return 1;
}

// The names of the benchmark's workloads that this program cannot build yet.
std::string skipped_workloads() {
  std::string names;
  for (const WorkloadType id : BenchmarkDriver::program_workloads_not_built()) {
    if (!names.empty()) names += ", ";
    names += Metadata::workload_name(id);
  }
  return names;
}

void print_scores(BenchmarkDocument* document) {
  std::printf("\n%-18s %11s %11s\n", "Scores", "single-core", "multi-core");
  std::printf("%-18s %11d %11d\n", "Overall", document->score(), document->multicore_score());
  for (const SectionNode* section : document->sections) {
    std::printf("  %-16s %11d %11d\n", section->name.c_str(), section->score,
                section->multicore_score);
  }
}

// Runs the driver on a thread of its own while this thread redraws the
// progress bar and passes a Ctrl-C on to the driver. Rethrows what the run
// threw.
BenchmarkDocument* run_driver(BenchmarkDriver* driver, const DriverOptions& options,
                              BenchmarkProgress* progress, const Timer& run_timer, bool terminal) {
  std::mutex mutex;
  std::condition_variable finished_changed;
  bool finished = false;  // Guarded by mutex.
  BenchmarkDocument* document = nullptr;
  std::exception_ptr failure;

  std::thread runner([&] {
    try {
      document = driver->run_benchmarks(&options).leak_ref();
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard<std::mutex> hold(mutex);
    finished = true;
    finished_changed.notify_all();
  });

  {
    std::unique_lock<std::mutex> hold(mutex);
    while (!finished) {
      finished_changed.wait_for(hold, kRedrawInterval);
      if (g_interrupted.load()) driver->cancel();
      if (terminal) {
        const std::string line = progress_bar_line(progress->snapshot(), run_timer.elapsed(),
                                                   platform::stdout_terminal_columns());
        std::printf("\r%s\x1b[K", line.c_str());
        std::fflush(stdout);
      }
    }
  }
  runner.join();
  if (terminal) std::printf("\n");
  if (failure) std::rethrow_exception(failure);
  return document;
}

// Saves the finished result as its file pair and prints where it went.
int save_result(BenchmarkDocument* document, const std::string& root) {
  const double created_at =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string title = benchmark_title(static_cast<std::time_t>(std::floor(created_at)));
  const std::string record =
      result_record_json(title, created_at, std::to_string(document->score()));
  const std::string base_name = result_base_name(document->suggest_filename());

  SavedResultPaths paths;
  std::string error;
  if (!save_result_pair(root + "/" + kProcessorResultsFolder, base_name, document->json(), record,
                        &paths, &error)) {
    return fail("cannot save the result: " + error);
  }
  std::printf("\n%s\nSaved %s\n      %s\nShow it with: %s\n", title.c_str(), paths.data_path.c_str(),
              paths.record_path.c_str(), show_command_line(paths.data_path).c_str());
  return 0;
}

int run(const BenchmarkCommandOptions& options) {
  std::string root = options.output_directory;
  if (root.empty()) {
    const std::optional<std::string> data = platform::application_support_directory();
    if (!data) return fail("no results folder: set HOME or XDG_DATA_HOME, or give --output");
    root = *data;
  }
  std::string error;
  if (!create_result_folders(root, &error)) return fail(error);

  // What the application does at start-up: the metric cache is filled before
  // any other thread runs, and only errors are logged.
  logging::SetMinLogLevel(logging::kError);
  initialize_system_instance(system_instance());

  const bool terminal = platform::stdout_is_terminal();
  const std::string skipped = skipped_workloads();
  if (!skipped.empty()) std::printf("Not built yet, skipped: %s\n", skipped.c_str());

  Timer run_timer;
  run_timer.start();
  const WorkloadOptions workload_options = BenchmarkDriver::workload_options(options.driver);
  BenchmarkProgress* progress = nullptr;
  BenchmarkDriver* driver = nullptr;
  BenchmarkDocument* document = nullptr;
  int status = 0;
  g_interrupted.store(false);
  std::signal(SIGINT, on_benchmark_interrupt);
  try {
    progress = new BenchmarkProgress(0, &run_timer, terminal ? nullptr : stdout);
    driver = new BenchmarkDriver(progress);
    progress->set_total_steps(driver->count_workloads(&workload_options));
    document = run_driver(driver, options.driver, progress, run_timer, terminal);
  } catch (const std::exception& e) {
    status = fail(e.what());
  }
  std::signal(SIGINT, SIG_DFL);
  // A press between the driver's end and the handler's removal still cancels.
  if (g_interrupted.load() && driver != nullptr) driver->cancel();
  run_timer.stop();

  if (status == 0) {
    if (progress->has_error()) {
      std::fprintf(stderr, "%s\n%s\n", progress->error_title().c_str(),
                   progress->error_body().c_str());
      status = 1;
    } else if (document == nullptr || driver->is_canceled()) {
      std::fputs("Cancelled.\n", stderr);
      status = 130;
    } else {
      print_scores(document);
      status = save_result(document, root);
      if (status == 0) std::printf("Run time %s\n", run_timer.elapsed_string().c_str());
    }
  }
  if (document != nullptr) document->release();
  if (driver != nullptr) driver->release();
  if (progress != nullptr) progress->release();
  return status;
}

}  // namespace

int run_benchmark_command(int argc, char** argv) {
  BenchmarkCommandOptions options;
  std::string error;
  if (!parse_benchmark_options(argc, argv, &options, &error)) {
    std::fprintf(stderr, "corvalane benchmark: %s\n\n%s", error.c_str(), kBenchmarkUsage);
    return 2;
  }
  if (options.help) {
    std::fputs(kBenchmarkUsage, stdout);
    return 0;
  }
  return run(options);
}
