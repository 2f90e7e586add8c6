/*
 * Works out where the overlay's box sits and how its indicator and label are arranged inside it.
 * layout_box sizes the box from the indicator, the label and the padding, then passes that sized
 * rectangle to update_position_for_hud_frame, which picks one of nine places;
 * autoresizing_mask_for_position gives the stretch bits for the same numbering. Every centring
 * goes through floor_half, so halves round down to whole pixels the same way.
 */
#include "app/hud/hud_geometry.h"

#include <algorithm>
#include <cmath>

namespace hud {

namespace {

// The vertical gap between the indicator and a label with text.
constexpr double kLabelGap = 10.0;

}  // namespace

bool operator==(const Point& a, const Point& b) {
  return a.x == b.x && a.y == b.y;
}
bool operator==(const Size& a, const Size& b) {
  return a.width == b.width && a.height == b.height;
}
bool operator==(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
bool operator==(const EdgeInsets& a, const EdgeInsets& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// The length is halved as a float and then floored. For example, 91 gives 45 and 77 gives 38.
double floor_half(double length) {
  return static_cast<double>(std::floor(static_cast<float>(length) / 2.0f));
}

Rect update_position_for_hud_frame(const Rect& bounds,
                                   const Rect& box,
                                   int position,
                                   const EdgeInsets& margins) {
  // Positions run row by row: position % 3 picks the left, centred or right column, and position /
  // 3 picks the top, middle or bottom row. For example, position 5 is the middle row's right
  // column.
  if (position < 0 || position >= kPositionCount)
    return box;
  const double w = box.width;
  const double h = box.height;
  const double left = margins.left;
  const double centred_x = bounds.x + floor_half(bounds.width) - floor_half(w);
  const double right = bounds.width - margins.right - w;
  const double top = margins.top;
  const double centred_y = bounds.y + floor_half(bounds.height) - floor_half(h);
  const double bottom = bounds.height - margins.bottom - h;
  const double xs[3] = {left, centred_x, right};
  const double ys[3] = {top, centred_y, bottom};
  // Example: position 2 with a 90-wide box over bounds 320 wide and a right margin of 10 gives x =
  // 320 - 10 - 90 = 220 and y = margins.top.
  return {xs[position % 3], ys[position / 3], w, h};
}

int autoresizing_mask_for_position(int position) {
  if (position < 0 || position >= kPositionCount)
    return -1;
  // A box held at an edge keeps that margin fixed and lets the opposite one
  // stretch; a centred box lets both stretch.
  const int column[3] = {kFlexibleRightMargin, kFlexibleLeftMargin | kFlexibleRightMargin,
                         kFlexibleLeftMargin};
  const int row[3] = {kFlexibleBottomMargin, kFlexibleTopMargin | kFlexibleBottomMargin,
                      kFlexibleTopMargin};
  // Position 0 (top left) gives 4 | 32 = 36. Position 4 stretches every margin: 1 | 4 | 8 | 32 =
  // 45.
  return column[position % 3] | row[position / 3];
}

BoxLayout layout_box(const Rect& bounds,
                     const Rect& current_box,
                     Size indicator,
                     Size label,
                     const EdgeInsets& padding,
                     const EdgeInsets& margins,
                     int position) {
  // The box's own bounds start at (0, 0).
  const double indicator_top = padding.top;
  double label_top = indicator_top + indicator.height;
  const Rect label_rect{0, 0, label.width, label.height};
  // The gap is added only when the label has area, so a box without text ends right below the
  // indicator plus the bottom padding.
  if (!label_rect.empty())
    label_top += kLabelGap;

  // Example: a 37 x 37 indicator, a 0 x 0 label and padding of 20 on every side give a box of 20 +
  // 37 + 20 = 77 by 57 + 0 + 20 = 77.
  const double box_width = padding.left + std::max(indicator.width, label.width) + padding.right;
  const double box_height = label_top + label.height + padding.bottom;
  Rect sized{current_box.x, current_box.y, box_width, box_height};

  BoxLayout layout;
  layout.box = update_position_for_hud_frame(bounds, sized, position, margins);
  // Both children are centred on the box's floored half-width. In a 77-wide box, the 37-wide
  // indicator lands at x = 38 - 18 = 20.
  const double middle = floor_half(box_width);
  layout.indicator = {middle - floor_half(indicator.width), indicator_top, indicator.width,
                      indicator.height};
  layout.label = {middle - floor_half(label.width), label_top, label.width, label.height};
  return layout;
}

}  // namespace hud
