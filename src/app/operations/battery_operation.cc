#include "app/operations/battery_operation.h"

#include <utility>

#include "base/check.h"
#include "base/logging.h"
#include "corvalane/document/growing_result.h"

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
  // The result's saves while it grows, on this thread; none for a result
  // with no place on disk (no home folder).
  std::unique_ptr<GrowingResult> saves;
  if (!result->result_name().empty()) {
    saves =
        std::make_unique<GrowingResult>(result->store(), result->result_name(), result->record());
  }

  auto on_start = [this, result, &saves](BatteryDocument* battery_document) {
    result->set_document(battery_document);
    // The first save claims the pair's name at once, so the path the screen
    // keeps for an interrupted run is the one saved.
    if (saves) {
      std::string error;
      if (saves->save(result->file_data(), &error))
        result->set_file_path(saves->paths().record_path);
      else
        CV_LOG(kError) << "Saving the running result failed: " << error;
    }
    if (start_handler_)
      start_handler_(result);
  };
  auto on_progress = [this, result, &saves](BatteryDocument* battery_document) {
    CV_LOG(kInfo) << "Runtime check: " << battery_document->battery_runtime;
    CV_SOFT_CHECK(result->document() == battery_document);
    if (saves)
      saves->submit(result->file_data());
    if (progress_handler_)
      progress_handler_(result);
  };
  auto* delegate = new VXBatteryDelegate(on_start, on_progress);
  adopt_driver(new BatteryDriver(delegate, setup().sources));
  delegate->release();  // the driver holds its own reference

  CV_LOG(kInfo) << "Beginning battery benchmark run";
  start_timer();
  auto after_run = [this] {
    CV_LOG(kInfo) << "Finished battery benchmark run";
    end_run();
  };
  ResultRun run;
  if (saves) {
    run = battery_run(driver(), saves.get(), after_run);
  } else {
    run.run = [driver = driver()]() -> RefPtr<Document> { return driver->run_battery_test(); };
    run.after_run = after_run;
    run.record = [result](const Document&) { return result->record(); };
  }
  finish_run(std::move(run), result);
}

}  // namespace app
