#ifndef APP_HUD_HT_PROGRESS_HUD_ANIMATION_H_
#define APP_HUD_HT_PROGRESS_HUD_ANIMATION_H_

#include <memory>

#include "app/hud/hud_geometry.h"
#include "app/hud/view_transition.h"

namespace hud {

class HTProgressHUD;

// How an overlay shows and hides itself. The overlay sets the run's type and
// itself as the performing overlay, calls one direction's set-up and perform
// hooks; the perform hook ends, when its movement is over (run to its end or
// cut short), with finish_animation(), and the overlay then calls that
// direction's tear-down hook. The base's hooks do nothing.
//
// Settings persist between runs; animation_type and performing_hud describe
// the run in progress (performing_hud is empty between runs). Main thread
// only. The performing overlay is held weakly: the run's movement already
// holds it, and a strong hold both ways would keep the pair alive for good
// when the main loop goes away in the middle of a run.
class HTProgressHUDAnimation : public std::enable_shared_from_this<HTProgressHUDAnimation> {
 public:
  static constexpr int kShowing = 0;
  static constexpr int kHiding = 1;

  HTProgressHUDAnimation() = default;
  HTProgressHUDAnimation(const HTProgressHUDAnimation&) = delete;
  HTProgressHUDAnimation& operator=(const HTProgressHUDAnimation&) = delete;
  virtual ~HTProgressHUDAnimation() = default;

  virtual void set_up_showing_animation(HTProgressHUD& hud) {}
  virtual void perform_showing_animation(HTProgressHUD& hud) {}
  virtual void tear_down_showing_animation(HTProgressHUD& hud) {}
  virtual void set_up_hiding_animation(HTProgressHUD& hud) {}
  virtual void perform_hiding_animation(HTProgressHUD& hud) {}
  virtual void tear_down_hiding_animation(HTProgressHUD& hud) {}

  // Clears performing_hud first and then reports the run's type to the
  // overlay it held, so a hide the overlay starts from that report (a
  // deferred one) can set it anew for its own run.
  void finish_animation();

  int animation_type = kShowing;
  std::weak_ptr<HTProgressHUD> performing_hud;
};

// Fades the whole overlay in and out: the default.
class HTProgressHUDFadeAnimation : public HTProgressHUDAnimation {
 public:
  static std::shared_ptr<HTProgressHUDFadeAnimation> animation() {
    return std::make_shared<HTProgressHUDFadeAnimation>();
  }

  void set_up_showing_animation(HTProgressHUD& hud) override;
  void perform_showing_animation(HTProgressHUD& hud) override;
  void perform_hiding_animation(HTProgressHUD& hud) override;

  double duration = 0.3;  // Seconds.
  AnimationCurve curve = AnimationCurve::kEaseInOut;

 private:
  void fade_to(HTProgressHUD& hud, double alpha);
};

// A fade with a two-phase zoom. Showing grows the overlay from a tenth of
// its size past full size to `zoom_in_scale` while half fading in, then
// settles at full size and opacity; hiding swells to `zoom_in_scale` while
// half fading out, then shrinks to a tenth while vanishing, and leaves the
// hidden overlay opaque at full size for its next show.
class HTProgressHUDFadeZoomAnimation : public HTProgressHUDAnimation {
 public:
  static std::shared_ptr<HTProgressHUDFadeZoomAnimation> animation() {
    return std::make_shared<HTProgressHUDFadeZoomAnimation>();
  }

  void set_up_showing_animation(HTProgressHUD& hud) override;
  void perform_showing_animation(HTProgressHUD& hud) override;
  void perform_hiding_animation(HTProgressHUD& hud) override;
  void tear_down_hiding_animation(HTProgressHUD& hud) override;

  double zoom_in_duration = 0.15;   // Seconds, first phase.
  double zoom_out_duration = 0.15;  // Seconds, second phase.
  Size zoom_in_scale{1.1, 1.1};     // Reached at the end of the first phase.
  AnimationCurve zoom_in_curve = AnimationCurve::kEaseIn;
  AnimationCurve zoom_out_curve = AnimationCurve::kEaseOut;

 private:
  // Swells to zoom_in_scale at half opacity, then moves to the end values.
  void zoom(HTProgressHUD& hud, double end_alpha, Size end_scale);
};

}  // namespace hud

#endif  // APP_HUD_HT_PROGRESS_HUD_ANIMATION_H_
