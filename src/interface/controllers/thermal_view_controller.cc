/*
 * Runs one thermal benchmark operation on a serial background queue and mirrors it for the view. A
 * repeating 0.2-second timer on the event loop refreshes the elapsed-time and battery lines. The
 * operation's completion is posted back to the loop, where run_finished stops the timer and passes
 * the result to the completion handler. alive_ is handed out only as a weak pointer, so a
 * completion that arrives after the controller is destroyed is dropped. Every state change calls
 * changed().
 */
#include "interface/controllers/thermal_view_controller.h"

namespace app {

VXThermalViewController::VXThermalViewController(platform::EventLoop& loop, BatteryMonitor& device,
                                                 OperationFactory make_operation)
    : loop_(loop),
      device_(device),
      make_operation_(std::move(make_operation)),
      alive_(std::make_shared<VXThermalViewController*>(this)),
      benchmark_queue_(std::make_unique<platform::OperationQueue>(platform::OperationQueue::kSerial)) {}

VXThermalViewController::~VXThermalViewController() {
  // Reset before cancelling, so any completion posted from now on finds no controller to call.
  alive_.reset();
  if (operation_) operation_->cancel();
}

void VXThermalViewController::view_did_load() {
  state_ = 1;
  start_benchmark();
}

void VXThermalViewController::view_will_appear() {
  progress_ = 0.0f;
  changed();
}

void VXThermalViewController::handle_cancel_benchmark_tapped() {
  if (operation_) operation_->cancel();
}

void VXThermalViewController::start_benchmark() {
  // One run at a time: operation_ stays set until run_finished.
  if (operation_) return;
  operation_ = make_operation_();
  timer_text_ = operation_->elapsed_string();
  battery_text_ = battery_level_line(device_.battery_level());
  timer_ = platform::ScopedTimer(loop_, 0.2, true, [this] { tick(); });

  std::weak_ptr<VXThermalViewController*> alive = alive_;
  platform::EventLoop* loop = &loop_;
  // The completion may come on the queue's thread; posting moves it to the loop thread, where the
  // controller's state is changed.
  operation_->set_completion_handler([alive, loop](const std::shared_ptr<VXThermalDocument>& document) {
    loop->post([alive, document] {
      if (std::shared_ptr<VXThermalViewController*> screen = alive.lock()) (*screen)->run_finished(document);
    });
  });

  keep_awake_ = true;
  progress_ = 0.0f;
  // Queued only after the completion handler is set, so the run cannot finish without one.
  benchmark_queue_->add(operation_);
  changed();
}

void VXThermalViewController::tick() {
  if (!operation_) return;
  timer_text_ = operation_->elapsed_string();
  battery_text_ = battery_level_line(device_.battery_level());
  changed();
}

void VXThermalViewController::run_finished(std::shared_ptr<VXThermalDocument> document) {
  timer_.invalidate();
  // The final elapsed text is read before the operation is released.
  if (operation_) timer_text_ = operation_->elapsed_string();
  operation_.reset();
  keep_awake_ = false;
  changed();
  // The copy keeps the function alive even if the handler reassigns completion_handler_ during the
  // call.
  CompletionHandler handler = completion_handler_;
  if (handler) handler(std::move(document));
}

void VXThermalViewController::changed() {
  if (change_handler_) change_handler_();
}

}  // namespace app
