#include "app/hud/ht_progress_hud_indicator_view.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

namespace hud {

namespace {

// The top of the circle, where every sweep starts.
constexpr float kTopAngle = static_cast<float>(-M_PI / 2);
constexpr float kFullTurn = static_cast<float>(2 * M_PI);

// The pie's outline and the gap between it and the view's edge.
constexpr double kPieLineWidth = 2.0;
constexpr double kPieInset = 2.0;

// A number for SVG path data: at most three decimals, no trailing zeros and
// always a point, whatever the process's locale.
void append_number(std::string* out, double value) {
  char buffer[32];
  if (std::fabs(value) < 0.0005)
    value = 0;  // No "-0".
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 3);
  if (ec != std::errc())
    return;
  std::string text(buffer, end);
  while (!text.empty() && text.back() == '0')
    text.pop_back();
  if (!text.empty() && text.back() == '.')
    text.pop_back();
  out->append(text);
}

void append_point(std::string* out, char command, double x, double y) {
  if (!out->empty())
    out->push_back(' ');
  out->push_back(command);
  out->push_back(' ');
  append_number(out, x);
  out->push_back(' ');
  append_number(out, y);
}

Point point_on(const Arc& arc, double angle) {
  return {arc.centre.x + arc.radius * std::cos(angle), arc.centre.y + arc.radius * std::sin(angle)};
}

// A clockwise arc segment to `to`, shorter than a full turn.
void append_arc(std::string* out, const Arc& arc, bool large, Point to) {
  out->append(" A ");
  append_number(out, arc.radius);
  out->push_back(' ');
  append_number(out, arc.radius);
  out->append(large ? " 0 1 1 " : " 0 0 1 ");
  append_number(out, to.x);
  out->push_back(' ');
  append_number(out, to.y);
}

// The clockwise arc's segments from its first point: a full turn becomes two
// half arcs, which SVG can draw where one arc with equal ends draws nothing.
void append_sweep(std::string* out, const Arc& arc) {
  const double start = arc.start_angle;
  const double sweep = static_cast<double>(arc.end_angle) - start;
  if (sweep >= kFullTurn - 1e-6) {
    append_arc(out, arc, false, point_on(arc, start + M_PI));
    append_arc(out, arc, false, point_on(arc, start));
  } else if (sweep > 0) {
    // Angles are single precision: a half turn may come out a hair over.
    append_arc(out, arc, sweep > M_PI + 1e-6, point_on(arc, start + sweep));
  }
}

}  // namespace

std::string svg_arc_path(const Arc& arc) {
  std::string path;
  const Point first = point_on(arc, arc.start_angle);
  append_point(&path, 'M', first.x, first.y);
  append_sweep(&path, arc);
  return path;
}

std::string svg_wedge_path(const Arc& arc, double top) {
  std::string path;
  const Point first = point_on(arc, arc.start_angle);
  // Up from the centre to the top edge, then to the arc: the stretch above
  // the arc adds no area.
  append_point(&path, 'M', arc.centre.x, arc.centre.y);
  append_point(&path, 'L', arc.centre.x, top);
  append_point(&path, 'L', first.x, first.y);
  append_sweep(&path, arc);
  append_point(&path, 'L', arc.centre.x, arc.centre.y);
  path.append(" Z");
  return path;
}

std::shared_ptr<HTProgressHUDIndicatorView> HTProgressHUDIndicatorView::indicator_view_with_type(
    int type) {
  switch (type) {
    case kTypeActivityWheel:
      return init_with_custom_view(Kind::kActivityWheel, kActivityWheelSize);
    case kTypePie:
      return std::make_shared<HTProgressHUDPieIndicatorView>();
    case kTypeRing:
      return std::make_shared<HTProgressHUDRingIndicatorView>();
    default:
      return nullptr;
  }
}

std::shared_ptr<HTProgressHUDIndicatorView> HTProgressHUDIndicatorView::init_with_custom_view(
    Kind custom,
    Size size) {
  return std::shared_ptr<HTProgressHUDIndicatorView>(
      new HTProgressHUDIndicatorView(custom, {0, 0, size.width, size.height}));
}

HTProgressHUDIndicatorView::HTProgressHUDIndicatorView()
    : HTProgressHUDIndicatorView(Kind::kPlain, {0, 0, 50, 50}) {}

HTProgressHUDIndicatorView::HTProgressHUDIndicatorView(const Rect& frame)
    : HTProgressHUDIndicatorView(Kind::kPlain, frame) {}

HTProgressHUDIndicatorView::HTProgressHUDIndicatorView(Kind kind, const Rect& frame)
    : kind_(kind), frame_(frame) {}

void HTProgressHUDIndicatorView::set_progress(float progress) {
  if (std::isnan(progress))
    progress = 0.0f;
  progress_.store(std::clamp(progress, 0.0f, 1.0f), std::memory_order_relaxed);
  std::function<void()> handler;
  {
    std::lock_guard<std::mutex> guard(handler_lock_);
    handler = needs_display_;
  }
  if (handler)
    handler();
}

void HTProgressHUDIndicatorView::set_needs_display_handler(std::function<void()> handler) {
  std::lock_guard<std::mutex> guard(handler_lock_);
  needs_display_ = std::move(handler);
}

std::vector<IndicatorShape> HTProgressHUDIndicatorView::draw_rect(const Rect& rect) const {
  return {};
}

Point HTProgressHUDIndicatorView::centre_of(const Rect& rect) {
  // x from the width: a square hides the difference, a wide view does not.
  return {rect.x + floor_half(rect.width), rect.y + floor_half(rect.height)};
}

Arc HTProgressHUDIndicatorView::progress_arc(const Rect& rect, double radius) const {
  Arc arc;
  arc.centre = centre_of(rect);
  arc.radius = radius;
  arc.start_angle = kTopAngle;
  arc.end_angle = kTopAngle + kFullTurn * progress();
  return arc;
}

IndicatorShape HTProgressHUDIndicatorView::inset_ellipse(const Rect& rect,
                                                         double inset,
                                                         Color color,
                                                         double line_width) {
  IndicatorShape ellipse;
  ellipse.kind = IndicatorShape::Kind::kEllipse;
  ellipse.centre = {inset + (rect.width - 2 * inset) / 2, inset + (rect.height - 2 * inset) / 2};
  ellipse.radii = {(rect.width - 2 * inset) / 2, (rect.height - 2 * inset) / 2};
  ellipse.color = color;
  ellipse.line_width = line_width;
  return ellipse;
}

Arc HTProgressHUDPieIndicatorView::wedge_arc(const Rect& rect) const {
  return progress_arc(rect, floor_half(std::min(rect.width, rect.height)) - kPieInset);
}

std::vector<IndicatorShape> HTProgressHUDPieIndicatorView::draw_rect(const Rect& rect) const {
  IndicatorShape outline = inset_ellipse(rect, kPieInset, tint_color, kPieLineWidth);
  IndicatorShape wedge;
  wedge.kind = IndicatorShape::Kind::kPath;
  wedge.path = svg_wedge_path(wedge_arc(rect), rect.y);
  wedge.filled = true;
  wedge.color = tint_color;
  return {outline, wedge};
}

Arc HTProgressHUDRingIndicatorView::ring_arc(const Rect& rect) const {
  return progress_arc(rect, floor_half(std::min(rect.width, rect.height)) - ring_width);
}

std::vector<IndicatorShape> HTProgressHUDRingIndicatorView::draw_rect(const Rect& rect) const {
  IndicatorShape background = inset_ellipse(rect, ring_width, background_tint_color, ring_width);
  IndicatorShape arc;
  arc.kind = IndicatorShape::Kind::kPath;
  arc.path = svg_arc_path(ring_arc(rect));
  arc.color = tint_color;
  arc.line_width = ring_width;
  return {background, arc};
}

}  // namespace hud
