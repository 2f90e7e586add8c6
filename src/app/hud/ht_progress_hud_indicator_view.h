#ifndef APP_HUD_HT_PROGRESS_HUD_INDICATOR_VIEW_H_
#define APP_HUD_HT_PROGRESS_HUD_INDICATOR_VIEW_H_

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/hud/hud_geometry.h"

namespace hud {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
};

inline constexpr Color kWhite{1, 1, 1, 1};
inline constexpr Color kBlack{0, 0, 0, 1};

// One shape of an indicator's drawing, in the indicator's own coordinates,
// ready for SVG: an ellipse or a path, filled or stroked with round caps.
struct IndicatorShape {
  enum class Kind { kEllipse, kPath };
  Kind kind = Kind::kPath;
  Point centre;      // kEllipse
  Size radii;        // kEllipse
  std::string path;  // kPath: SVG path data
  bool filled = false;
  Color color;
  double line_width = 0;  // Stroked shapes only.
};

// An arc around `centre` from `start_angle` to `end_angle` (radians, 0 along
// +x, growing clockwise on screen).
struct Arc {
  Point centre;
  double radius = 0;
  float start_angle = 0;
  float end_angle = 0;
};

// The indicator shown above the overlay's text: the base carries the
// progress; the pie and ring draw it; the activity wheel is a custom view the
// page animates by itself.
//
// progress() and set_progress() may be called from any thread; the rest is
// for the main thread.
class HTProgressHUDIndicatorView {
 public:
  enum class Kind { kPlain, kActivityWheel, kPie, kRing };

  // Indicator types by number.
  static constexpr int kTypeActivityWheel = 0;
  static constexpr int kTypePie = 1;
  static constexpr int kTypeRing = 2;
  // The large activity wheel's size.
  static constexpr Size kActivityWheelSize{37, 37};

  // A new indicator of `type` (0 wheel, 1 pie, 2 ring), or null for any
  // other number.
  static std::shared_ptr<HTProgressHUDIndicatorView> indicator_view_with_type(int type);
  // A plain base view the size of a custom view, with that view inside it.
  static std::shared_ptr<HTProgressHUDIndicatorView> init_with_custom_view(Kind custom, Size size);

  // 50 x 50 at (0, 0).
  HTProgressHUDIndicatorView();
  explicit HTProgressHUDIndicatorView(const Rect& frame);
  HTProgressHUDIndicatorView(const HTProgressHUDIndicatorView&) = delete;
  HTProgressHUDIndicatorView& operator=(const HTProgressHUDIndicatorView&) = delete;
  virtual ~HTProgressHUDIndicatorView() = default;

  Kind kind() const { return kind_; }
  const Rect& frame() const { return frame_; }
  void set_frame(const Rect& frame) { frame_ = frame; }

  float progress() const { return progress_.load(std::memory_order_relaxed); }
  // Stores the value, clamped to 0..1 (NaN counts as 0: a value outside
  // the range would sweep the wrong way round), then asks for a redraw.
  void set_progress(float progress);

  // Called by set_progress() on the calling thread; the overlay installs one
  // that moves the redraw to the main thread without waiting.
  void set_needs_display_handler(std::function<void()> handler);

  // The shapes for the drawing rectangle `rect`, back to front. Empty for
  // the base and the wheel.
  virtual std::vector<IndicatorShape> draw_rect(const Rect& rect) const;
  std::vector<IndicatorShape> draw() const {
    return draw_rect({0, 0, frame_.width, frame_.height});
  }

 protected:
  HTProgressHUDIndicatorView(Kind kind, const Rect& frame);

  // The centre of `rect` rounded down to whole pixels, and the sweep from
  // the top of the circle clockwise to the progress.
  static Point centre_of(const Rect& rect);
  Arc progress_arc(const Rect& rect, double radius) const;
  // The outline drawn in `rect` shrunk by `inset` on every side.
  static IndicatorShape inset_ellipse(const Rect& rect,
                                      double inset,
                                      Color color,
                                      double line_width);

 private:
  Kind kind_;
  Rect frame_;
  std::atomic<float> progress_{0.0f};
  std::mutex handler_lock_;
  std::function<void()> needs_display_;  // Guarded by handler_lock_.
};

// A circle outline with a wedge that fills clockwise from the top.
class HTProgressHUDPieIndicatorView : public HTProgressHUDIndicatorView {
 public:
  HTProgressHUDPieIndicatorView() : HTProgressHUDIndicatorView(Kind::kPie, {0, 0, 50, 50}) {}

  std::vector<IndicatorShape> draw_rect(const Rect& rect) const override;
  // The wedge's arc for `rect`.
  Arc wedge_arc(const Rect& rect) const;

  Color tint_color = kWhite;
};

// A background ring with an arc stroked clockwise from the top.
class HTProgressHUDRingIndicatorView : public HTProgressHUDIndicatorView {
 public:
  HTProgressHUDRingIndicatorView() : HTProgressHUDIndicatorView(Kind::kRing, {0, 0, 50, 50}) {}

  std::vector<IndicatorShape> draw_rect(const Rect& rect) const override;
  Arc ring_arc(const Rect& rect) const;

  Color tint_color = kWhite;
  Color background_tint_color = kBlack;
  double ring_width = 5.0;
};

// SVG path data for `arc` drawn clockwise from its start, for example
// "M 25 5 A 20 20 0 0 1 45 25" for a quarter of a ring of radius 20 around
// (25, 25). Nothing is swept at zero progress.
std::string svg_arc_path(const Arc& arc);
// The same arc as a closed wedge: from the centre up to `top`, round the arc
// and back to the centre.
std::string svg_wedge_path(const Arc& arc, double top);

}  // namespace hud

#endif  // APP_HUD_HT_PROGRESS_HUD_INDICATOR_VIEW_H_
