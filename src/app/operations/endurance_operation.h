#ifndef APP_OPERATIONS_ENDURANCE_OPERATION_H_
#define APP_OPERATIONS_ENDURANCE_OPERATION_H_

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "base/logging.h"
#include "base/ref_ptr.h"
#include "corvalane/endurance_run.h"
#include "corvalane/run_outcome.h"
#include "app/file_pair/vx_document.h"
#include "app/operations/run_operation.h"
#include "app/operations/run_timer.h"

namespace app {

// Where an endurance run reads the world and puts its result. The defaults
// are the live machine; the application replaces the battery reader (a
// power-supply tree of its setting) and tests replace the rest.
struct EnduranceRunSetup {
  endurance::EnduranceSources sources = endurance::EnduranceSources::live();
  // The run's clock for the elapsed time.
  app_internal::SecondsClock clock = app_internal::monotonic_seconds_clock();
  // Seconds since 1970: names and dates the result, which lies in the
  // kind's folder under VXDocument::results_root().
  std::function<double()> wall_clock;
};

}  // namespace app

namespace app_internal {

// What the battery and thermal operations share: the result object made
// when the run starts, the driver that a cancel from the loop thread must
// reach while the run's thread may be letting go of it, and the run timer.
// The run's end reaches the screen as RunOperation's outcome.
//
// Driver is BatteryDriver or ThermalDriver; Doc the result object's class.
template <typename Driver, typename Doc>
class EnduranceOperation : public app::RunOperation {
 public:
  using DocumentHandler = std::function<void(const std::shared_ptr<Doc>&)>;

  explicit EnduranceOperation(app::EnduranceRunSetup setup)
      : setup_(std::move(setup)), timer_(setup_.clock) {}

  // Stops the driver after its iteration in progress and freezes the timer.
  // Any thread; also before the run started, which then never runs.
  void cancel() {
    std::lock_guard<std::mutex> guard(lock_);
    platform::Operation::cancel();
    if (driver_)
      driver_->cancel();
    timer_.stop();
  }

  // "hh:mm:ss" of the run so far, frozen at its end; "-" before it started.
  std::string elapsed_string() const { return timer_.elapsed_string(); }

 protected:
  const app::EnduranceRunSetup& setup() const { return setup_; }

  // The result object, named and dated by the start of the run.
  std::shared_ptr<Doc> make_document() { return std::make_shared<Doc>(setup_.wall_clock()); }

  // Hands the driver (its reference too) to the operation for the run, so a
  // cancel reaches it; a cancel that came first cancels it at once.
  void adopt_driver(Driver* driver) {
    std::lock_guard<std::mutex> guard(lock_);
    driver_ = adopt_ref(driver);
    if (is_cancelled())
      driver_->cancel();
  }
  // The run's thread only (the one that adopts and drops it).
  Driver* driver() const { return driver_.get(); }
  void start_timer() { timer_.start(); }
  // The end of a run: the timer stops and the driver is let go, so a later
  // cancel finds none (for ResultRun::after_run).
  void end_run() {
    timer_.stop();
    RefPtr<Driver> driver;
    {
      std::lock_guard<std::mutex> guard(lock_);
      driver = std::move(driver_);
    }
    // Released here, outside the lock.
  }
  // Runs `run` through the core and ends the operation with its outcome:
  // the result object holds the run's document (and the saved pair's
  // place), or the completion gets null when there is no document. A
  // result with no place on disk is not saved, and says so.
  void finish_run(ResultRun run, const std::shared_ptr<Doc>& result) {
    if (result->result_name().empty())
      run.save = app::no_place_to_save();
    RunOutcome outcome = run_and_save(run);
    std::shared_ptr<Doc> document;
    if (outcome.document() != nullptr) {
      result->set_document(outcome.document());
      if (outcome.kind() == RunOutcome::Kind::kSaved)
        result->set_file_path(outcome.paths().record_path);
      document = result;
    } else if (outcome.kind() == RunOutcome::Kind::kFailed) {
      CV_LOG(kError) << "Endurance run failed: " << outcome.failure();
    }
    set_ending(std::move(document), std::move(outcome));
  }

 private:
  app::EnduranceRunSetup setup_;
  RunTimer timer_;
  mutable std::mutex lock_;
  RefPtr<Driver> driver_;  // Guarded by lock_.
};

}  // namespace app_internal

#endif  // APP_OPERATIONS_ENDURANCE_OPERATION_H_
