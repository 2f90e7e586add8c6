/*
 * Runs one processor benchmark on the queue's thread and turns its end into a result object for
 * the completion handler. main() makes a delegate that forwards the driver's reports to the
 * operation's blocks, may narrow the driver's workload lookup, and publishes the driver and start
 * time under lock_ before handing the driver to processor_run() and run_and_save(). cancel() and
 * elapsed() read those same lock_-guarded fields from another thread, which is why the run's
 * after-run step clears the driver and sets the stop time under the lock. app_run_options() turns
 * the short-run seam text into driver options.
 */
#include "app/operations/benchmark_operation.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "base/logging.h"
#include "base/timer.h"
#include "corvalane/document/benchmark_document.h"
#include "corvalane/document/result_files.h"
#include "corvalane/run_outcome.h"
#include "corvalane/workload/metadata.h"
#include "app/file_pair/vx_document.h"
#include "app/localization.h"
#include "app/theme.h"

namespace app {

VXProcessorBenchmarkProgress::VXProcessorBenchmarkProgress(ProgressBlock progress,
                                                           WorkloadStartBlock workload_start,
                                                           ErrorBlock error)
    : progress_(std::move(progress)),
      workload_start_(std::move(workload_start)),
      error_(std::move(error)) {}

void VXProcessorBenchmarkProgress::progress(float fraction) {
  if (progress_)
    progress_(fraction);
}

void VXProcessorBenchmarkProgress::start_workload(const std::string& name) {
  if (workload_start_)
    workload_start_(name);
}

void VXProcessorBenchmarkProgress::error(const std::string& title, const std::string& body) {
  if (error_)
    error_(title, body);
}

VXBenchmarkOperation::VXBenchmarkOperation(DriverOptions options,
                                           std::shared_ptr<platform::LoopClock> clock)
    : options_(options),
      clock_(clock != nullptr ? std::move(clock) : std::make_shared<platform::SteadyLoopClock>()) {}

VXBenchmarkOperation::~VXBenchmarkOperation() = default;

void VXBenchmarkOperation::stop_clock() {
  std::lock_guard<std::mutex> hold(lock_);
  // Before main() has started the clock, a cancel leaves both times at -1, so elapsed() still
  // reads 0.
  if (started_at_ >= 0.0)
    stopped_at_ = clock_->now();
}

void VXBenchmarkOperation::cancel() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The driver stays alive while the lock is held: main() drops it only
    // under the lock.
    if (driver_)
      driver_->cancel();
  }
  // This runs after the block's lock is released because stop_clock() takes lock_ itself, and
  // std::mutex is not recursive.
  stop_clock();
  platform::Operation::cancel();
}

double VXBenchmarkOperation::elapsed() const {
  std::lock_guard<std::mutex> hold(lock_);
  if (started_at_ < 0.0)
    return 0.0;
  // For example, a start at 10.0 with now at 69.6 gives 59.6, which elapsed_text() shows as
  // "00:01:00".
  return (stopped_at_ >= 0.0 ? stopped_at_ : clock_->now()) - started_at_;
}

std::string VXBenchmarkOperation::elapsed_string() const {
  return elapsed_text(elapsed());
}

std::string VXBenchmarkOperation::elapsed_text(double seconds) {
  // std::round rounds halves away from zero, so 59.5 s becomes 60 before Timer formats it.
  return Timer::elapsed_string(std::round(seconds));
}

void VXBenchmarkOperation::main() {
  // The delegate gets copies of the public handler members, so changes made to them after this
  // point do not reach this run.
  const VXProcessorBenchmarkProgress::ProgressBlock progress = progress_handler;
  const VXProcessorBenchmarkProgress::WorkloadStartBlock workload_start = workload_start_handler;
  RefPtr<VXProcessorBenchmarkProgress> delegate =
      adopt_ref(new VXProcessorBenchmarkProgress(progress, workload_start, error_handler));
  RefPtr<BenchmarkDriver> driver = adopt_ref(new BenchmarkDriver(delegate.get()));
  if (!workloads_.empty()) {
    const std::vector<WorkloadType> chosen = workloads_;
    // Types outside the chosen list, or with no registered factory, get an empty maker.
    driver->set_factory_lookup([chosen](WorkloadType type) -> BenchmarkDriver::WorkloadMaker {
      if (std::find(chosen.begin(), chosen.end(), type) == chosen.end())
        return {};
      const WorkloadFactory factory = Metadata::workload_factory(type);
      if (factory == nullptr)
        return {};
      return [factory](const WorkloadParameters* params, const WorkloadOptions* options) {
        // The factory returns a raw pointer; wrapping it hands ownership to the driver as a
        // unique_ptr.
        return std::unique_ptr<Workload>(factory(params, options));
      };
    });
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    driver_ = driver;
    // A cancel that came between the queue's check and here still counts.
    if (is_cancelled())
      driver->cancel();
    // The start is set and the stop reset together under the lock, so elapsed() never pairs a new
    // start with an old stop.
    started_at_ = clock_->now();
    stopped_at_ = -1.0;
  }

  const std::string root = VXDocument::results_root();
  ResultRun run = processor_run(
      driver.get(), &options_, ResultStore(root, ResultKind::kProcessor),
      [] {
        // This is wall-clock seconds since the epoch, for the result's record, and is separate
        // from clock_, which times the run.
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
            .count();
      },
      [this] {
        // A stop time already set by cancel() is kept. Clearing driver_ here means a later
        // cancel() finds no driver.
        std::lock_guard<std::mutex> hold(lock_);
        if (stopped_at_ < 0.0)
          stopped_at_ = clock_->now();
        driver_ = nullptr;
      });
  // A cancel after the driver returned still discards the result.
  run.cancelled = [this] { return is_cancelled(); };
  // With no results root, the save fails with a message and the result stays in memory only.
  if (root.empty())
    run.save = no_place_to_save();
  RunOutcome outcome = run_and_save(run);

  std::shared_ptr<VXDocument> document;
  // The document is wrapped whenever the run made one, even if saving failed; the file path is set
  // only for a saved pair.
  if (outcome.document() != nullptr) {
    auto wrapped = std::make_shared<VXBenchmarkDocument>(outcome.document());
    wrapped->set_created_at(outcome.record().created_at);
    wrapped->set_title(outcome.record().title);
    if (outcome.kind() == RunOutcome::Kind::kSaved)
      wrapped->set_file_path(outcome.paths().record_path);
    document = std::move(wrapped);
  } else if (outcome.kind() == RunOutcome::Kind::kFailed) {
    CV_LOG(kError) << "Benchmark run failed: " << outcome.failure();
  } else {
    CV_LOG(kInfo) << "Run completed without associated document. Cancelled?";
  }
  // Every path ends here, with a null document for a failed or cancelled run.
  set_ending(std::move(document), std::move(outcome));
}

std::vector<WorkloadType> short_run_workloads() {
  return {kWorkloadAES, kWorkloadMandelbrot, kWorkloadStreamCopy};
}

DriverOptions app_run_options(const std::string& short_run_seam, bool* short_run) {
  DriverOptions options;
  *short_run = false;
  if (short_run_seam.empty())
    return options;
  // atoi yields 0 for non-numeric text, so "abc" or "0" keeps the defaults, while "5" gives size
  // class 0, 5 iterations and 2 threads.
  const int iterations = std::atoi(short_run_seam.c_str());
  if (iterations < 1)
    return options;
  *short_run = true;
  options.size_class = 0;
  options.iterations = iterations;
  options.threads = 2;
  return options;
}

}  // namespace app
