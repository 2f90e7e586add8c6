#ifndef APP_HUD_VIEW_TRANSITION_H_
#define APP_HUD_VIEW_TRANSITION_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/event_loop.h"

namespace hud {

// How an animated value moves from its start to its end, numbered as view
// animation curves are.
enum class AnimationCurve {
  kEaseInOut = 0,
  kEaseIn = 1,
  kEaseOut = 2,
  kLinear = 3,
};

// The CSS timing function that draws `curve`: "ease-in-out", "ease-in",
// "ease-out" or "linear".
const char* css_timing_function(AnimationCurve curve);

namespace hud_internal {

// One channel of animated view properties (the overlay's opacity and scale,
// or its layout) with at most one animation at a time. The new values are
// set at once and the page draws the movement towards them; the loop's timer
// says when the movement has ended, so with a manual clock the end is
// exactly `duration` after the start.
//
// An animation either runs to its end (its completion gets true) or is cut
// short by cut_short() (its completion gets false, at once); the completion
// runs either way. Main thread only: the loop's own thread.
class ViewTransition {
 public:
  using Completion = std::function<void(bool finished)>;

  explicit ViewTransition(platform::EventLoop& loop) : loop_(loop) {}
  ViewTransition(const ViewTransition&) = delete;
  ViewTransition& operator=(const ViewTransition&) = delete;
  // Cancels the timer; a completion not yet run is dropped with it.
  ~ViewTransition();

  // Starts an animation of `duration` seconds. REQUIRES: !running().
  void begin(double duration, AnimationCurve curve, Completion completion);
  // Ends the running animation now; its completion gets false. Cutting the
  // animation short may start another one (a completion that chains a
  // second phase), so callers that need the channel idle loop on running().
  void cut_short();
  bool running() const { return !current_.expired(); }

  // The last animation begun, running or not: the page starts a movement
  // once per serial.
  uint64_t serial() const { return serial_; }
  double duration() const { return duration_; }
  AnimationCurve curve() const { return curve_; }
  double started_at() const { return started_at_; }

 private:
  struct Run {
    Completion completion;
    platform::EventLoop::TimerId timer = 0;
  };

  // Takes the running animation off the channel and runs its completion.
  void end(bool finished);

  platform::EventLoop& loop_;
  // Owned by the timer's task, so a completion that holds the overlay keeps
  // it alive only while the loop still holds the timer.
  std::weak_ptr<Run> current_;
  uint64_t serial_ = 0;
  double duration_ = 0;
  AnimationCurve curve_ = AnimationCurve::kEaseInOut;
  double started_at_ = 0;
};

}  // namespace hud_internal
}  // namespace hud

#endif  // APP_HUD_VIEW_TRANSITION_H_
