#include "app/operations/battery_operation.h"

#include <utility>

#include "base/check.h"
#include "base/logging.h"

namespace app {

VXBatteryDelegate::VXBatteryDelegate(Block start, Block progress)
    : start_(std::move(start)), progress_(std::move(progress)) {}

void VXBatteryDelegate::start(BatteryDocument* document) {
  if (start_)
    start_(document);
}

void VXBatteryDelegate::progress(BatteryDocument* document) {
  if (progress_)
    progress_(document);
}

VXBatteryOperation::VXBatteryOperation(EnduranceRunSetup setup)
    : EnduranceOperation(std::move(setup)) {}

void VXBatteryOperation::main() {
  std::shared_ptr<VXBatteryDocument> result = make_document();

  auto on_start = [this, result](BatteryDocument* battery_document) {
    result->set_document(battery_document);
    if (start_handler_)
      start_handler_(result);
  };
  auto on_progress = [this, result](BatteryDocument* battery_document) {
    CV_LOG(kInfo) << "Runtime check: " << battery_document->battery_runtime;
    CV_SOFT_CHECK(result->document() == battery_document);
    if (progress_handler_)
      progress_handler_(result);
  };
  auto* delegate = new VXBatteryDelegate(on_start, on_progress);
  adopt_driver(new BatteryDriver(delegate, setup().sources));
  delegate->release();  // the driver holds its own reference

  CV_LOG(kInfo) << "Beginning battery benchmark run";
  start_timer();
  RefPtr<BatteryDocument> finished;
  run_guarded([&] { finished = driver()->run_battery_test(); });
  stop_timer();
  CV_LOG(kInfo) << "Finished battery benchmark run";
  if (finished)
    result->set_document(finished.get());
  drop_driver();
}

}  // namespace app
