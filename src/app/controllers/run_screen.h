#ifndef APP_CONTROLLERS_RUN_SCREEN_H_
#define APP_CONTROLLERS_RUN_SCREEN_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/screen_controller.h"
#include "app/views/alert_view.h"
#include "corvalane/run_outcome.h"
#include "platform/event_loop.h"

namespace app {

class RunOperation;
class VXDocument;

// A screen that runs something and hands its result to the main screen:
// what the processor, battery and thermal screens share. While a run goes
// on, the screen ticks (its elapsed time) and keeps the page awake (the
// battery screen may also dim it). The run's end comes back on the loop as
// the core's outcome; run_finished() then stops the tick, lets the screen
// take its own state down (run_ended()), lets the page sleep, shows a failed
// run's reason in an "Okay" alert titled with the screen's title, and hands
// the result (null for none; saved already by the run) and the reason it
// could not be saved (empty when saved) to the completion handler. A
// cancelled run closes without a word.
//
// Loop thread only (checked).
class RunScreen : public ScreenController {
 public:
  // What the main screen installs: the finished result, or null when the
  // run produced nothing (cancelled, or failed: the run screen has said
  // why); and, for a result that could not be saved, the reason.
  using ResultHandler =
      std::function<void(std::shared_ptr<VXDocument>, const std::string& save_error)>;

  virtual void set_completion_handler(ResultHandler handler) {
    completion_handler_ = std::move(handler);
  }
  // Called after every change the page must draw (besides the application).
  void set_change_handler(std::function<void()> handler) { change_handler_ = std::move(handler); }

  bool keep_awake() const { return keep_awake_; }
  bool screen_dimmed() const { return screen_dimmed_; }
  // The last alert shown.
  const std::optional<AlertText>& alert() const { return alert_; }
  void dismiss_alert() { alert_.reset(); }

 protected:
  explicit RunScreen(std::string id);

  // Calls tick() every `interval` seconds on `loop` until stop_ticking() or
  // the run's end.
  void start_ticking(platform::EventLoop& loop, double interval);
  void stop_ticking();
  // The elapsed tick's work.
  virtual void tick() {}

  // Keeps the page awake (and dimmed) or lets it sleep (and light up).
  void set_keep_awake(bool keep_awake, bool dimmed = false);

  // Hands `operation`'s end to run_finished() on `loop`, while this screen
  // stands. REQUIRES: the screen holds the operation until then.
  void finish_on(RunOperation& operation, platform::EventLoop& loop);
  // The screen's own part of a run's end, after the tick stopped and before
  // the page sleeps, the alert and the handler.
  virtual void run_ended() {}

  // Calls the completion handler, which may close this screen.
  void hand_over(std::shared_ptr<VXDocument> document, const std::string& save_error);
  // Shows an "Okay"-style alert and keeps its text for alert().
  void show_alert_text(AlertText text);
  // state_changed() and the change handler.
  void changed();

 private:
  void run_finished(std::shared_ptr<VXDocument> document, const RunOutcome& outcome);

  ResultHandler completion_handler_;
  std::function<void()> change_handler_;
  platform::ScopedTimer tick_timer_;
  bool keep_awake_ = false;
  bool screen_dimmed_ = false;
  std::optional<AlertText> alert_;
  // Last of this class: a run's end posted after the screen went is
  // dropped. The loop thread destroys the screen, so no answer runs while
  // the derived screen is taken apart.
  platform::WeakPtrFactory<RunScreen> weak_factory_{this};
};

}  // namespace app

#endif  // APP_CONTROLLERS_RUN_SCREEN_H_
