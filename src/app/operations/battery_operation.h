#ifndef APP_OPERATIONS_BATTERY_OPERATION_H_
#define APP_OPERATIONS_BATTERY_OPERATION_H_

#include <functional>
#include <memory>

#include "corvalane/battery_driver.h"
#include "app/file_pair/vx_document.h"
#include "app/operations/endurance_operation.h"

namespace app {

// Passes the battery driver's reports to two functions, on the run's
// thread. Reference-counted (not atomically): made and released by the
// battery operation on its thread.
class VXBatteryDelegate : public BatteryDelegate {
 public:
  using Block = std::function<void(BatteryDocument*)>;

  VXBatteryDelegate(Block start, Block progress);

  void start(BatteryDocument* document) override;
  void progress(BatteryDocument* document) override;

 protected:
  ~VXBatteryDelegate() override = default;

 private:
  Block start_;
  Block progress_;
};

// One battery run on a background queue: makes the result object (named and
// dated by the start of the run), runs the driver on the queue's thread,
// saves the result when the driver has made its document, after every
// report and at the end (GrowingResult), and reports through three
// handlers:
//   start      once, on the queue's thread, when the driver has made its
//              document and it is saved;
//   progress   on the queue's thread, after every 10-second report;
//   completion once on the screen's loop when the run has ended, cancelled
//              or not (RunOperation; with a null document when cancelled
//              before it started or failed).
// The handlers are set before the operation is queued; cancel() and
// elapsed_string() may come from any thread.
class VXBatteryOperation
    : public app_internal::EnduranceOperation<BatteryDriver, VXBatteryDocument> {
 public:
  explicit VXBatteryOperation(EnduranceRunSetup setup);

  void set_start_handler(DocumentHandler handler) { start_handler_ = std::move(handler); }
  void set_progress_handler(DocumentHandler handler) { progress_handler_ = std::move(handler); }

 protected:
  void main() override;

 private:
  DocumentHandler start_handler_;
  DocumentHandler progress_handler_;
};

}  // namespace app

#endif  // APP_OPERATIONS_BATTERY_OPERATION_H_
