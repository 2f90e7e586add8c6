/*
 * Drives a progress overlay in a fixed-size view that this screen owns. "show" sets the optional
 * indicator and animation, then the contents shared with "set" (text, progress, position), and
 * then shows the overlay in the view. "set" changes only the contents, "hide" hides the overlay,
 * and "close" dismisses the screen. Each argument's type is checked before use, and a bad one
 * makes the action return false. Settings applied before the bad argument stay applied. The
 * overlay is hidden without animation when the screen disappears.
 */
#include "app/controllers/hud_demo_view_controller.h"

#include <cmath>
#include <utility>

#include "app/application.h"

namespace app {

namespace {

// A whole number in [low, high] from a tap's argument.
bool read_int(const SnapshotJson& value, int low, int high, int* out) {
  if (!value.is_number())
    return false;
  const double number = value.as_number();
  // For example, 2.5 fails the floor test, NaN and infinities fail isfinite, and a position of 100
  // is above its high bound of 99.
  if (!std::isfinite(number) || number != std::floor(number) || number < low || number > high) {
    return false;
  }
  *out = static_cast<int>(number);
  return true;
}

}  // namespace

HudDemoViewController::HudDemoViewController(std::shared_ptr<hud::HTProgressHUD> hud)
    : ScreenController("hud-demo"),
      hud_(std::move(hud)),
      view_(std::make_shared<hud::View>(kViewName, hud::Rect{0, 0, kViewWidth, kViewHeight})) {}

SnapshotJson HudDemoViewController::snapshot() const {
  return SnapshotJson::object(
      {{"view", kViewName}, {"width", kViewWidth}, {"height", kViewHeight}});
}

std::string HudDemoViewController::title() const {
  return "Overlay";
}

bool HudDemoViewController::apply_contents(const SnapshotJson& args) {
  if (args.has("text")) {
    if (!args["text"].is_string())
      return false;
    hud_->set_text(args["text"].as_string());
  }
  if (args.has("progress")) {
    if (!args["progress"].is_number())
      return false;
    hud_->set_progress(static_cast<float>(args["progress"].as_number()));
  }
  if (args.has("position")) {
    int position = 0;
    // Outside the grid the box stays put, which the demo may show too.
    if (!read_int(args["position"], -1, 99, &position))
      return false;
    hud_->set_position(position);
  }
  return true;
}

bool HudDemoViewController::handle_action(const std::string& action, const SnapshotJson& args) {
  // A missing "animated" means animated, for both show and hide.
  const bool animated = args["animated"].as_bool(true);
  if (action == "show") {
    if (args.has("indicator")) {
      int type = 0;
      if (!read_int(args["indicator"], -1, 2, &type))
        return false;
      hud_->set_indicator_view(hud::HTProgressHUDIndicatorView::indicator_view_with_type(type));
    }
    if (args.has("animation")) {
      const std::string& name = args["animation"].as_string();
      if (name == "zoom") {
        hud_->set_animation(hud::HTProgressHUDFadeZoomAnimation::animation());
      } else if (name == "fade") {
        hud_->set_animation(hud::HTProgressHUDFadeAnimation::animation());
      } else {
        return false;
      }
    }
    // Contents are applied last: when they fail, the overlay is not shown, but any indicator or
    // animation set above stays.
    if (!apply_contents(args))
      return false;
    hud_->show_in_view(view_, animated);
    return true;
  }
  if (action == "set")
    return apply_contents(args);
  if (action == "close") {
    if (application() != nullptr)
      application()->dismiss(this);
    return true;
  }
  if (action == "hide") {
    hud_->hide_with_animation(animated);
    return true;
  }
  return false;
}

void HudDemoViewController::will_disappear() {
  // The overlay is shared, so it is hidden only while this screen's view holds it, not when it is
  // shown in another view.
  if (hud_->superview() == view_)
    hud_->hide_with_animation(false);
}

}  // namespace app
