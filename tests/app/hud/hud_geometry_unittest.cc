/*
 * Checks the overlay's layout arithmetic: how layout_box sizes a box around an indicator and a
 * label and places it in the bounds, where update_position_for_hud_frame puts a box among nine
 * grid positions, and which autoresizing mask each position gets. Tables pair each input with
 * frames worked out by hand.
 */
#include "app/hud/hud_geometry.h"

#include <gtest/gtest.h>

#include "app/hud/hud_printers.h"

namespace hud {

namespace {

// Centring halves this view to 160 by 240, the base of every centred figure below.
constexpr Rect kPhone{0, 0, 320, 480};
// Every box is its content plus 40 each way, so an empty one is 40 x 40.
constexpr EdgeInsets kPadding{20, 20, 20, 20};

TEST(HudGeometryTest, BoxAroundIndicatorAndTextOverPhoneView) {
  struct Case {
    const char* name;
    Size indicator;
    Size label;
    Rect box;
    Rect indicator_frame;
    Rect label_frame;
  };
  const Case cases[] = {
      // 20 + 50 + 20 square, centred: 160 - 45, 240 - 45.
      {"pie, no text", {50, 50}, {0, 0}, {115, 195, 90, 90}, {20, 20, 50, 50}, {45, 70, 0, 0}},
      // 20 + 50 + 10 + 17 + 20 high, 20 + 100 + 20 wide.
      {"pie and text",
       {50, 50},
       {100, 17},
       {90, 182, 140, 117},
       {45, 20, 50, 50},
       {20, 80, 100, 17}},
      // No indicator counts as 0 x 0; the gap stays because the label has text.
      {"text only", {0, 0}, {100, 17}, {90, 207, 140, 67}, {70, 20, 0, 0}, {20, 30, 100, 17}},
      {"nothing", {0, 0}, {0, 0}, {140, 220, 40, 40}, {20, 20, 0, 0}, {20, 20, 0, 0}},
      // The activity wheel, odd sizes: halvings round down.
      {"wheel and odd text",
       {37, 37},
       {101, 17},
       {90, 188, 141, 104},
       {52, 20, 37, 37},
       {20, 67, 101, 17}},
  };
  for (const Case& c : cases) {
    // Indicator and label frames are relative to the box: in the pie-and-text case the indicator x
    // is 20 + (100 - 50) / 2 = 45 and the label y is 20 + 50 + 10 = 80.
    BoxLayout layout = layout_box(kPhone, {}, c.indicator, c.label, kPadding, {}, kPositionCentre);
    EXPECT_EQ(layout.box, c.box) << c.name;
    EXPECT_EQ(layout.indicator, c.indicator_frame) << c.name;
    EXPECT_EQ(layout.label, c.label_frame) << c.name;
  }
}

// Positions count row by row from the top left, 0 to 8; the centred row and column ignore the
// margins, as 115 and 195 show.
TEST(HudGeometryTest, NinePositionsWithMarginsAndTheirMasks) {
  const EdgeInsets margins{5, 6, 7, 8};  // top, left, bottom, right
  const Rect box{0, 0, 90, 90};
  struct Case {
    int position;
    double x;
    double y;
    int mask;
  };
  // Right: 320 - 8 - 90; bottom: 480 - 7 - 90; centred: 160 - 45, 240 - 45.
  const Case cases[] = {
      {0, 6, 5, 36},     {1, 115, 5, 37}, {2, 222, 5, 33},   {3, 6, 195, 44},  {4, 115, 195, 45},
      {5, 222, 195, 41}, {6, 6, 383, 12}, {7, 115, 383, 13}, {8, 222, 383, 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(update_position_for_hud_frame(kPhone, box, c.position, margins),
              (Rect{c.x, c.y, 90, 90}))
        << "position " << c.position;
    EXPECT_EQ(autoresizing_mask_for_position(c.position), c.mask) << "position " << c.position;
  }
}

TEST(HudGeometryTest, PositionOutsideTheGridKeepsTheBoxWhereItIs) {
  const Rect box{12, 34, 90, 90};
  for (int position : {9, 10, 1000, -1}) {
    EXPECT_EQ(update_position_for_hud_frame(kPhone, box, position, {}), box) << position;
    EXPECT_EQ(autoresizing_mask_for_position(position), -1) << position;
    // A relayout resizes the box but leaves its origin.
    BoxLayout layout = layout_box(kPhone, box, {50, 50}, {100, 17}, kPadding, {}, position);
    // 140 x 117 is the pie-and-text size from the first test, kept at the old origin 12, 34.
    EXPECT_EQ(layout.box, (Rect{12, 34, 140, 117})) << position;
  }
}

// With no margins, position 8 puts the 140 x 117 box at 180, 363.
TEST(HudGeometryTest, BottomRightWithoutMarginTouchesTheCorner) {
  BoxLayout layout = layout_box(kPhone, {}, {50, 50}, {100, 17}, kPadding, {}, 8);
  EXPECT_EQ(layout.box.x + layout.box.width, 320);
  EXPECT_EQ(layout.box.y + layout.box.height, 480);
}

TEST(HudGeometryTest, CentringUsesTheBoundsOrigin) {
  // Centred places count from the bounds' origin; edges from zero.
  const Rect bounds{10, 20, 320, 480};
  // 10 + 160 - 45 = 125 and 20 + 240 - 45 = 215.
  EXPECT_EQ(update_position_for_hud_frame(bounds, {0, 0, 90, 90}, 4, {}), (Rect{125, 215, 90, 90}));
  // The origin is not added here: 320 - 90 = 230 and 480 - 90 = 390.
  EXPECT_EQ(update_position_for_hud_frame(bounds, {0, 0, 90, 90}, 8, {}), (Rect{230, 390, 90, 90}));
  EXPECT_EQ(floor_half(91), 45);
  // Halving rounds toward minus infinity, not toward zero, so -1 stays -1.
  EXPECT_EQ(floor_half(-1), -1);
}

}  // namespace
}  // namespace hud
