#ifndef APP_OPERATIONS_ENDURANCE_OPERATION_H_
#define APP_OPERATIONS_ENDURANCE_OPERATION_H_

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "base/logging.h"
#include "base/ref_ptr.h"
#include "corvalane/endurance_run.h"
#include "app/file_pair/vx_document.h"
#include "app/operations/run_timer.h"
#include "platform/operation_queue.h"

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
// reach while the run's thread may be letting go of it, the run timer, and
// the completion handler, which runs once whether main() ran or the
// operation was cancelled before it started (then with a null document).
//
// Driver is BatteryDriver or ThermalDriver; Doc the result object's class.
template <typename Driver, typename Doc>
class EnduranceOperation : public platform::Operation {
 public:
  using DocumentHandler = std::function<void(const std::shared_ptr<Doc>&)>;

  explicit EnduranceOperation(app::EnduranceRunSetup setup)
      : setup_(std::move(setup)), timer_(setup_.clock) {
    set_completion([this] {
      if (completion_handler_)
        completion_handler_(document());
    });
  }

  // REQUIRES: set before the operation is queued. Called on the run's
  // thread once the run has ended.
  void set_completion_handler(DocumentHandler handler) { completion_handler_ = std::move(handler); }

  // Null until the run has started, and again once it failed. Any thread.
  std::shared_ptr<Doc> document() const {
    std::lock_guard<std::mutex> guard(lock_);
    return document_;
  }

  // Why the run failed, in the words the commands print; empty unless it
  // did. Any thread; set before the completion handler runs.
  std::string error() const {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!error_.empty())
        return error_;
    }
    // A throw outside the driver's run, which the queue caught.
    return failure();
  }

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

  std::shared_ptr<Doc> make_document() {
    double now = setup_.wall_clock();
    auto document = std::make_shared<Doc>(now);
    std::lock_guard<std::mutex> guard(lock_);
    document_ = document;
    return document;
  }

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
  void stop_timer() { timer_.stop(); }
  // Runs the driver's run; what it throws fails the operation, which then
  // hands over no document.
  template <typename Run>
  void run_guarded(const Run& run) {
    try {
      run();
    } catch (const std::exception& e) {
      const std::string error = endurance::failure_text(e);
      CV_LOG(kError) << "Endurance run failed: " << error;
      std::lock_guard<std::mutex> guard(lock_);
      error_ = error;
      document_ = nullptr;
    }
  }
  // Lets go of the driver once the run returned; a later cancel finds none.
  void drop_driver() {
    RefPtr<Driver> driver;
    {
      std::lock_guard<std::mutex> guard(lock_);
      driver = std::move(driver_);
    }
    // Released here, outside the lock.
  }

 private:
  app::EnduranceRunSetup setup_;
  DocumentHandler completion_handler_;
  RunTimer timer_;
  mutable std::mutex lock_;
  std::shared_ptr<Doc> document_;  // Guarded by lock_.
  std::string error_;              // Guarded by lock_.
  RefPtr<Driver> driver_;          // Guarded by lock_.
};

}  // namespace app_internal

#endif  // APP_OPERATIONS_ENDURANCE_OPERATION_H_
