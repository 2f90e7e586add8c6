/*
 * Runs one thermal benchmark on the endurance operation's machinery, making a document, a driver
 * with an empty delegate, and the timer. It then hands the run's outcome and document to
 * finish_run.
 */
#include "app/operations/thermal_operation.h"

#include <utility>

#include "base/logging.h"

namespace app {

VXThermalOperation::VXThermalOperation(EnduranceRunSetup setup)
    : EnduranceOperation(std::move(setup)) {}

void VXThermalOperation::main() {
  std::shared_ptr<VXThermalDocument> result = make_document();
  auto* delegate = new VXThermalDelegate;
  adopt_driver(new ThermalDriver(delegate, setup().sources));
  delegate->release();  // the driver holds its own reference

  CV_LOG(kInfo) << "Beginning thermal benchmark run";
  // Started just before the run, so the time shown covers only the run itself.
  start_timer();
  // The closure runs when thermal_run ends and logs and calls end_run(); thermal_run's return
  // value goes to finish_run with the document.
  finish_run(thermal_run(driver(), result->store(), result->created_at(),
                         [this] {
                           CV_LOG(kInfo) << "Finished thermal benchmark run";
                           end_run();
                         }),
             result);
}

}  // namespace app
