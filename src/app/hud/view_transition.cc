#include "app/hud/view_transition.h"

#include <utility>

namespace hud {

const char* css_timing_function(AnimationCurve curve) {
  switch (curve) {
    case AnimationCurve::kEaseInOut:
      return "ease-in-out";
    case AnimationCurve::kEaseIn:
      return "ease-in";
    case AnimationCurve::kEaseOut:
      return "ease-out";
    case AnimationCurve::kLinear:
      return "linear";
  }
  return "ease-in-out";
}

namespace hud_internal {

ViewTransition::~ViewTransition() {
  if (auto run = current_.lock())
    loop_.cancel_timer(run->timer);
}

void ViewTransition::begin(double duration, AnimationCurve curve, Completion completion) {
  while (running())
    cut_short();  // Callers make the channel idle first; be safe anyway.
  auto run = std::make_shared<Run>();
  run->completion = std::move(completion);
  current_ = run;
  ++serial_;
  duration_ = duration;
  curve_ = curve;
  started_at_ = loop_.now();
  run->timer = loop_.add_timer(duration, false, [this, run] {
    if (current_.lock() == run)
      end(true);
  });
}

void ViewTransition::cut_short() {
  std::shared_ptr<Run> run = current_.lock();
  if (!run)
    return;
  platform::EventLoop& loop = loop_;
  end(false);
  // Dropping the timer's task may drop the last hold on the overlay (and so
  // on this channel): nothing of `this` is touched after it.
  loop.cancel_timer(run->timer);
}

void ViewTransition::end(bool finished) {
  std::shared_ptr<Run> run = current_.lock();
  current_.reset();
  Completion completion = std::move(run->completion);
  run.reset();
  // The completion may begin the next animation on this channel.
  if (completion)
    completion(finished);
}

}  // namespace hud_internal
}  // namespace hud
