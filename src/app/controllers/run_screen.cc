/*
 * Implements the shared run lifecycle. start_ticking() arms a repeating loop timer, and
 * finish_on() routes the operation's end through a weak pointer to run_finished(). That method
 * then tears the run down in a fixed order before handing the document to the installed handler.
 */
#include "app/controllers/run_screen.h"

#include <utility>

#include "app/application.h"
#include "app/localization.h"
#include "app/operations/run_operation.h"
#include "app/theme.h"

namespace app {

RunScreen::RunScreen(std::string id) : ScreenController(std::move(id)) {}

void RunScreen::start_ticking(platform::EventLoop& loop, double interval) {
  // The timer repeats until stop_ticking() invalidates it or run_finished() stops it.
  tick_timer_ = vx_scheduledTimerWithTimeInterval(loop, interval, true, [this] { tick(); });
}

void RunScreen::stop_ticking() {
  tick_timer_.invalidate();
}

void RunScreen::set_keep_awake(bool keep_awake, bool dimmed) {
  keep_awake_ = keep_awake;
  screen_dimmed_ = dimmed;
  // The fields are set even with no application, so keep_awake() and screen_dimmed() still report
  // the request.
  if (Application* app = application()) {
    app->set_idle_timer_disabled(keep_awake);
    app->set_screen_dimmed(dimmed);
  }
}

void RunScreen::finish_on(RunOperation& operation, platform::EventLoop& loop) {
  // The weak pointer drops an end that arrives after the screen is gone.
  operation.set_completion_handler(loop, weak_factory_.get_weak_ptr(), &RunScreen::run_finished);
}

void RunScreen::show_alert_text(AlertText text) {
  alert_ = std::move(text);
  if (Application* app = application()) {
    app->show_alert(
        AlertView::make(alert_->title, alert_->message, alert_->button, {}, nullptr, nullptr));
  }
}

void RunScreen::changed() {
  state_changed();
  if (change_handler_)
    change_handler_();
}

void RunScreen::run_finished(std::shared_ptr<VXDocument> document, const RunOutcome& outcome) {
  check_on_loop_thread();
  stop_ticking();
  run_ended();
  set_keep_awake(false, false);
  // Only a failed run raises an alert; a cancelled one ends silently.
  if (outcome.kind() == RunOutcome::Kind::kFailed)
    show_alert_text(AlertText{title(), outcome.failure(), localized_string("Okay")});
  changed();
  // Handing over comes last because the handler may close this screen; an empty message means the
  // result was saved.
  hand_over(std::move(document), outcome.save_status().message());
}

void RunScreen::hand_over(std::shared_ptr<VXDocument> document, const std::string& save_error) {
  // A copy: the handler may close this screen.
  ResultHandler handler = completion_handler_;
  if (handler)
    handler(std::move(document), save_error);
}

}  // namespace app
