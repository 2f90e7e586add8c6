/*
 * Gives the fade and fade-zoom animations their moves. Set-up hooks put the overlay at its
 * starting opacity and scale. Perform hooks pass change blocks to the overlay's animate(), whose
 * completion calls finish_animation(). That call hands the run's type back to the overlay, which
 * is held only weakly. The zoom chains two animate() calls: the second starts from the first's
 * completion.
 */
#include "app/hud/ht_progress_hud_animation.h"

#include <utility>

#include "app/hud/ht_progress_hud.h"

namespace hud {

namespace {

constexpr Size kIdentityScale{1.0, 1.0};
constexpr Size kTenthScale{0.1, 0.1};

}  // namespace

void HTProgressHUDAnimation::finish_animation() {
  std::shared_ptr<HTProgressHUD> hud = performing_hud.lock();
  performing_hud.reset();
  const int type = animation_type;
  if (hud)
    hud->animation_did_finish_with_type(type);
}

void HTProgressHUDFadeAnimation::set_up_showing_animation(HTProgressHUD& hud) {
  hud.set_alpha(0.0);
}

void HTProgressHUDFadeAnimation::perform_showing_animation(HTProgressHUD& hud) {
  fade_to(hud, 1.0);
}

void HTProgressHUDFadeAnimation::perform_hiding_animation(HTProgressHUD& hud) {
  fade_to(hud, 0.0);
}

void HTProgressHUDFadeAnimation::fade_to(HTProgressHUD& hud, double alpha) {
  // The completion keeps the animation object alive until the movement ends, even if the overlay
  // has been given another animation by then.
  auto self = shared_from_this();
  hud.animate(
      duration, curve, [&hud, alpha] { hud.set_alpha(alpha); },
      [self](bool /*finished*/) { self->finish_animation(); });
}

void HTProgressHUDFadeZoomAnimation::set_up_showing_animation(HTProgressHUD& hud) {
  hud.set_alpha(0.0);
  hud.set_transform_scale(kTenthScale);
}

void HTProgressHUDFadeZoomAnimation::perform_showing_animation(HTProgressHUD& hud) {
  zoom(hud, 1.0, kIdentityScale);
}

void HTProgressHUDFadeZoomAnimation::perform_hiding_animation(HTProgressHUD& hud) {
  zoom(hud, 0.0, kTenthScale);
}

void HTProgressHUDFadeZoomAnimation::tear_down_hiding_animation(HTProgressHUD& hud) {
  hud.set_alpha(1.0);
  hud.set_transform_scale(kIdentityScale);
}

void HTProgressHUDFadeZoomAnimation::zoom(HTProgressHUD& hud, double end_alpha, Size end_scale) {
  auto self = std::static_pointer_cast<HTProgressHUDFadeZoomAnimation>(shared_from_this());
  // Keeps the overlay alive between the two phases. The second phase then reaches it through this
  // pointer, so it never relies on the `hud` reference that the caller passed in.
  std::shared_ptr<HTProgressHUD> held = hud.shared_from_this();
  // Copied when the run starts, so later changes to zoom_in_scale do not alter the first phase's
  // change block.
  const Size swell = zoom_in_scale;
  hud.animate(
      zoom_in_duration, zoom_in_curve,
      [&hud, swell] {
        hud.set_alpha(0.5);
        hud.set_transform_scale(swell);
      },
      // The second phase follows the first whether or not it ran to its end.
      [self, held, end_alpha, end_scale](bool /*finished*/) {
        held->animate(
            self->zoom_out_duration, self->zoom_out_curve,
            [&hud = *held, end_alpha, end_scale] {
              hud.set_alpha(end_alpha);
              hud.set_transform_scale(end_scale);
            },
            [self](bool /*finished*/) { self->finish_animation(); });
      });
}

}  // namespace hud
