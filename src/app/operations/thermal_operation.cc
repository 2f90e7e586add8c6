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
  start_timer();
  RefPtr<ThermalDocument> finished;
  run_guarded([&] { finished = driver()->run_thermal_test(); });
  stop_timer();
  CV_LOG(kInfo) << "Finished thermal benchmark run";
  if (finished)
    result->set_document(finished.get());
  drop_driver();
}

}  // namespace app
