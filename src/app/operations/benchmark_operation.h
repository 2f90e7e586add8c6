#ifndef APP_OPERATIONS_BENCHMARK_OPERATION_H_
#define APP_OPERATIONS_BENCHMARK_OPERATION_H_

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/ref_ptr.h"
#include "corvalane/benchmark_delegate.h"
#include "corvalane/benchmark_driver.h"
#include "corvalane/driver_options.h"
#include "platform/event_loop.h"
#include "app/operations/run_operation.h"
#include "platform/operation_queue.h"

namespace app {

class VXDocument;

// Passes the driver's reports on to the operation's blocks, on the driver's
// thread: progress fractions, workload names ("Gathering system
// information" first) and the timer cross-check's error, whose title and
// body the screen shows as an alert.
class VXProcessorBenchmarkProgress : public BenchmarkDelegate {
 public:
  using ProgressBlock = std::function<void(float)>;
  using WorkloadStartBlock = std::function<void(const std::string&)>;
  using ErrorBlock = std::function<void(const std::string&, const std::string&)>;

  VXProcessorBenchmarkProgress(ProgressBlock progress,
                               WorkloadStartBlock workload_start,
                               ErrorBlock error);

  void progress(float fraction) override;
  void start_workload(const std::string& name) override;
  void error(const std::string& title, const std::string& body) override;

 protected:
  ~VXProcessorBenchmarkProgress() override = default;

 private:
  ProgressBlock progress_;
  WorkloadStartBlock workload_start_;
  ErrorBlock error_;
};

// One processor benchmark run as an operation of the run screen's serial
// queue. main() runs the driver on the queue's thread through the core's
// run_and_save(), which saves a finished run's result as a new pair; the
// completion handler (RunOperation) gets it wrapped in a VXBenchmarkDocument
// titled "Benchmark on <date>", or null for a cancelled, failed or
// distrusted run, with the core's outcome.
//
// The handlers are set before the operation is queued; the progress, workload
// and error blocks are called on the queue's thread. cancel() and
// elapsed_string() come from the main loop.
class VXBenchmarkOperation : public RunOperation {
 public:
  // A null clock means the steady clock.
  explicit VXBenchmarkOperation(DriverOptions options = DriverOptions(),
                                std::shared_ptr<platform::LoopClock> clock = nullptr);
  ~VXBenchmarkOperation() override;

  VXProcessorBenchmarkProgress::ProgressBlock progress_handler;
  VXProcessorBenchmarkProgress::WorkloadStartBlock workload_start_handler;
  VXProcessorBenchmarkProgress::ErrorBlock error_handler;

  // Stops the run at the driver's next test and stops the run's clock.
  void cancel();
  // The run's time as "hh:mm:ss" to the nearest second (59.6 s reads
  // "00:01:00"); "00:00:00" before the run starts, frozen once it stopped or
  // was cancelled.
  std::string elapsed_string() const;
  // The screen's form of a time in seconds: rounded to the nearest second,
  // where Timer::elapsed_string truncates.
  static std::string elapsed_text(double seconds);
  double elapsed() const;

  // Restricts the run to a few workloads (the test seam of the app); an
  // empty list runs them all.
  void set_workloads(std::vector<WorkloadType> workloads) { workloads_ = std::move(workloads); }

 protected:
  void main() override;

 private:
  void stop_clock();

  DriverOptions options_;
  std::shared_ptr<platform::LoopClock> clock_;
  std::vector<WorkloadType> workloads_;

  mutable std::mutex lock_;
  RefPtr<BenchmarkDriver> driver_;  // Guarded by lock_.
  double started_at_ = -1.0;        // Guarded by lock_.
  double stopped_at_ = -1.0;        // Guarded by lock_.
};

// The options of the application's run: the defaults, or a short run for
// tests when the CORVALANE_APP_SHORT_RUN seam (`short_run_seam`, as given)
// names an iteration count (the smallest size, that many iterations, two
// threads, and only the workloads short_run_workloads() lists). *short_run
// tells which.
DriverOptions app_run_options(const std::string& short_run_seam, bool* short_run);
std::vector<WorkloadType> short_run_workloads();

}  // namespace app

#endif  // APP_OPERATIONS_BENCHMARK_OPERATION_H_
