#ifndef APP_HUD_HUD_GEOMETRY_H_
#define APP_HUD_HUD_GEOMETRY_H_

// Points, sizes and rectangles of the overlay, in CSS pixels with the origin
// at the top left and y growing downwards. Pure functions; any thread.

namespace hud {

struct Point {
  double x = 0;
  double y = 0;
};

struct Size {
  double width = 0;
  double height = 0;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  Size size() const { return {width, height}; }
  // A rectangle without area: a label with no text measures so.
  bool empty() const { return width <= 0 || height <= 0; }
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
};

bool operator==(const Point& a, const Point& b);
bool operator==(const Size& a, const Size& b);
bool operator==(const Rect& a, const Rect& b);
bool operator==(const EdgeInsets& a, const EdgeInsets& b);

// Halves a length rounded down to a whole pixel, in single precision so the
// box lands on the same pixel as the drawing code's arithmetic.
double floor_half(double length);

// The box's nine places, numbered row by row from the top left.
inline constexpr int kPositionCount = 9;
inline constexpr int kPositionCentre = 4;

// Autoresizing bits: which margins of the box stretch when its container
// changes size.
inline constexpr int kFlexibleLeftMargin = 1;
inline constexpr int kFlexibleRightMargin = 4;
inline constexpr int kFlexibleTopMargin = 8;
inline constexpr int kFlexibleBottomMargin = 32;

// The box's frame for `position` inside `bounds`: for example a 90 x 90 box
// at position 4 over (0, 0, 320, 480) is (115, 195, 90, 90). A position
// outside 0-8 returns `box` unchanged.
Rect update_position_for_hud_frame(const Rect& bounds,
                                   const Rect& box,
                                   int position,
                                   const EdgeInsets& margins);

// The autoresizing bits that keep a box at `position` in place, or -1 for a
// position outside 0-8 (the mask is then left as it was).
int autoresizing_mask_for_position(int position);

// The box and its two children: the box in the overlay's coordinates, the
// indicator and label in the box's.
struct BoxLayout {
  Rect box;
  Rect indicator;
  Rect label;
};

// Lays the box out around an indicator of `indicator` size over a label of
// `label` size (0 x 0 when there is no text), then places it. `current_box`
// is where the box is now; a position outside 0-8 keeps its origin.
BoxLayout layout_box(const Rect& bounds,
                     const Rect& current_box,
                     Size indicator,
                     Size label,
                     const EdgeInsets& padding,
                     const EdgeInsets& margins,
                     int position);

}  // namespace hud

#endif  // APP_HUD_HUD_GEOMETRY_H_
