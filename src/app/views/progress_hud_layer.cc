/*
 * Puts the progress HUD on the page as an application layer. Each snapshot carries the HUD's
 * display state as JSON, and the page's taps on the layer come back through handle_action. The
 * constructor registers both with the application and subscribes to the HUD's display changes,
 * which only ask for a new snapshot; the destructor unsubscribes and removes the layer. The page
 * reports the size it measured for the HUD's text, and the HUD lays out its box from that.
 */
#include "app/views/progress_hud_layer.h"

#include <cmath>
#include <utility>

#include "app/application.h"
#include "app/controllers/hud_demo_view_controller.h"

namespace app {

namespace {

SnapshotJson rect_json(const hud::Rect& r) {
  return SnapshotJson::object({{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}});
}

// A scale is written as x and y from the size's width and height.
SnapshotJson scale_json(const hud::Size& s) {
  return SnapshotJson::object({{"x", s.width}, {"y", s.height}});
}

SnapshotJson movement_json(const hud::Movement& m) {
  return SnapshotJson::object({{"serial", m.serial},
                               {"running", m.running},
                               {"duration", m.duration},
                               {"timing", hud::css_timing_function(m.curve)},
                               {"elapsed", m.elapsed}});
}

SnapshotJson color_json(const hud::Color& c) {
  return SnapshotJson::object(
      {{"red", c.red}, {"green", c.green}, {"blue", c.blue}, {"alpha", c.alpha}});
}

// Without an indicator the answer is "none" whatever the kind; kPlain and any value outside the
// enumerators give "plain".
const char* kind_name(bool has_indicator, hud::HTProgressHUDIndicatorView::Kind kind) {
  using Kind = hud::HTProgressHUDIndicatorView::Kind;
  if (!has_indicator)
    return "none";
  switch (kind) {
    case Kind::kActivityWheel:
      return "wheel";
    case Kind::kPie:
      return "pie";
    case Kind::kRing:
      return "ring";
    case Kind::kPlain:
      break;
  }
  return "plain";
}

SnapshotJson shape_json(const hud::IndicatorShape& shape) {
  SnapshotJson out = SnapshotJson::object({{"filled", shape.filled},
                                           {"color", color_json(shape.color)},
                                           {"line_width", shape.line_width}});
  // An ellipse is sent as centre and radii; every other kind is sent as a path in "d".
  if (shape.kind == hud::IndicatorShape::Kind::kEllipse) {
    out.set("kind", "ellipse");
    out.set("cx", shape.centre.x);
    out.set("cy", shape.centre.y);
    out.set("rx", shape.radii.width);
    out.set("ry", shape.radii.height);
  } else {
    out.set("kind", "path");
    out.set("d", shape.path);
  }
  return out;
}

}  // namespace

ProgressHudLayer::ProgressHudLayer(Application& application)
    : application_(application), hud_(hud::HTProgressHUD::create(application.loop())) {
  // Many changes in one turn of the loop make one picture: the
  // application's snapshot coalesces them.
  hud_->set_display_observer([weak = weak_factory_.get_weak_ptr()] {
    if (ProgressHudLayer* layer = weak.get())
      layer->application_.state_changed();
  });
  // The closures capture this raw; they stay valid only because the destructor removes the layer.
  application_.set_layer(
      kLayerName, [this] { return to_json(hud_->display()); },
      [this](const std::string& action, const SnapshotJson& args) {
        return handle_action(action, args);
      });
}

ProgressHudLayer::~ProgressHudLayer() {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // The observer is dropped before the layer is removed, so no state change arrives for a layer
  // being taken down.
  hud_->set_display_observer(nullptr);
  application_.remove_layer(kLayerName);
}

bool ProgressHudLayer::handle_action(const std::string& action, const SnapshotJson& args) {
  CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_);
  // The demo screen is for tests and screenshots, not the product.
  if (action == "demo" && application_.seams().hud_demo) {
    application_.present(std::make_unique<HudDemoViewController>(hud_));
    return true;
  }
  if (action != "measured")
    return false;
  const std::string& text = args["text"].as_string();
  // The fallback of -1 makes a missing or non-numeric size fail the negative check below.
  const double width = args["width"].as_number(-1);
  const double height = args["height"].as_number(-1);
  // A page's report is outside input: only sane sizes move the box.
  if (text.empty() || !std::isfinite(width) || !std::isfinite(height) || width < 0 || height < 0 ||
      width > 10000 || height > 1000) {
    // Width 120 and height 40 pass; width 20000, a NaN or an empty text refuse the tap and leave
    // the HUD as it was.
    return false;
  }
  // The HUD lays its box out from this measured size.
  hud_->text_measured(text, {width, height});
  return true;
}

SnapshotJson ProgressHudLayer::to_json(const hud::HUDDisplay& d) {
  SnapshotJson shapes = SnapshotJson::array();
  for (const hud::IndicatorShape& shape : d.indicator_shapes)
    shapes.push(shape_json(shape));
  // Progress is widened to double because every number in a snapshot is one.
  return SnapshotJson::object({
      {"visible", d.visible},
      {"view", d.view},
      {"frame", rect_json(d.frame)},
      {"box", rect_json(d.box)},
      {"indicator", rect_json(d.indicator)},
      {"label", rect_json(d.label)},
      {"text", d.text},
      {"progress", static_cast<double>(d.progress)},
      {"alpha", d.alpha},
      {"scale", scale_json(d.scale)},
      {"from_alpha", d.from_alpha},
      {"from_scale", scale_json(d.from_scale)},
      {"fade", movement_json(d.fade)},
      {"layout", movement_json(d.layout)},
      {"indicator_kind", kind_name(d.has_indicator, d.indicator_kind)},
      {"shapes", shapes},
  });
}

}  // namespace app
