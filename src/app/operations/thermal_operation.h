#ifndef APP_OPERATIONS_THERMAL_OPERATION_H_
#define APP_OPERATIONS_THERMAL_OPERATION_H_

#include "corvalane/thermal_driver.h"
#include "app/file_pair/vx_document.h"
#include "app/operations/endurance_operation.h"

namespace app {

// The thermal driver's delegate. Its one report, a result row, goes nowhere:
// the row belongs to the run's document, which the result object receives
// only at the end, and the thermal screen updates itself from its own timer.
class VXThermalDelegate : public ThermalDelegate {
 protected:
  ~VXThermalDelegate() override = default;
};

// One thermal run on a background queue, the way VXBatteryOperation runs a
// battery run. A thermal run has no end of its own: it lasts until cancel();
// then its result is saved as a new pair and the completion handler gets the
// result object with the run's document.
class VXThermalOperation
    : public app_internal::EnduranceOperation<ThermalDriver, VXThermalDocument> {
 public:
  explicit VXThermalOperation(EnduranceRunSetup setup);

 protected:
  void main() override;
};

}  // namespace app

#endif  // APP_OPERATIONS_THERMAL_OPERATION_H_
