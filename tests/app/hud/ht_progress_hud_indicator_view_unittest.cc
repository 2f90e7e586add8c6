/*
 * Exercises the HUD's progress indicator views. It checks what the type-number factory returns,
 * the shapes the pie and ring draw on their default 50 by 50 frame, and the exact path strings for
 * several progress values. It also covers clamping of progress, centring on a non-square frame,
 * and how often the redraw handler is called.
 */
#include "app/hud/ht_progress_hud_indicator_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace hud {
namespace {

using Kind = HTProgressHUDIndicatorView::Kind;

// Types 0, 1 and 2 give the wheel, pie and ring with their own frame sizes; 3 and -1 give null, so
// the loop skips the remaining checks for them.
TEST(IndicatorViewTest, TypesByNumber) {
  struct Case {
    int type;
    bool made;
    Kind kind;
    Size size;
  };
  const Case cases[] = {
      {0, true, Kind::kActivityWheel, {37, 37}},
      {1, true, Kind::kPie, {50, 50}},
      {2, true, Kind::kRing, {50, 50}},
      {3, false, Kind::kPlain, {}},
      {-1, false, Kind::kPlain, {}},
  };
  for (const Case& c : cases) {
    auto view = HTProgressHUDIndicatorView::indicator_view_with_type(c.type);
    // ASSERT stops the test on a mismatch, so a wrongly null view never reaches the kind check.
    ASSERT_EQ(view != nullptr, c.made) << "type " << c.type;
    if (!view)
      continue;
    EXPECT_EQ(view->kind(), c.kind) << "type " << c.type;
    EXPECT_EQ(view->frame(), (Rect{0, 0, c.size.width, c.size.height})) << "type " << c.type;
    EXPECT_EQ(view->progress(), 0.0f);
  }
  // A default-constructed base view still has a 50 by 50 frame but draws no shapes.
  EXPECT_EQ(HTProgressHUDIndicatorView().frame(), (Rect{0, 0, 50, 50}));
  EXPECT_TRUE(HTProgressHUDIndicatorView().draw().empty());
}

TEST(IndicatorViewTest, PieOutlineAndWedgeShareRadius23On50x50) {
  HTProgressHUDPieIndicatorView pie;
  auto shapes = pie.draw();
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].kind, IndicatorShape::Kind::kEllipse);
  EXPECT_EQ(shapes[0].centre, (Point{25, 25}));
  EXPECT_EQ(shapes[0].radii, (Size{23, 23}));
  EXPECT_EQ(shapes[0].line_width, 2.0);
  EXPECT_FALSE(shapes[0].filled);
  // The wedge is checked through its arc rather than its path, and it must share the outline's
  // radius of 23. The start angle of minus a quarter turn puts its edge at 12 o'clock.
  Arc wedge = pie.wedge_arc(pie.frame());
  EXPECT_EQ(wedge.centre, (Point{25, 25}));
  EXPECT_EQ(wedge.radius, 23);
  EXPECT_EQ(wedge.start_angle, static_cast<float>(-M_PI / 2));
  EXPECT_TRUE(shapes[1].filled);
}

TEST(IndicatorViewTest, RingBothCirclesRadius20On50x50) {
  HTProgressHUDRingIndicatorView ring;
  auto shapes = ring.draw();
  ASSERT_EQ(shapes.size(), 2u);
  EXPECT_EQ(shapes[0].centre, (Point{25, 25}));
  EXPECT_EQ(shapes[0].radii, (Size{20, 20}));
  EXPECT_EQ(shapes[0].line_width, 5.0);
  // The stroked progress arc and the background circle must agree on radius 20.
  EXPECT_EQ(ring.ring_arc(ring.frame()).radius, 20);
  EXPECT_EQ(shapes[1].line_width, 5.0);
  EXPECT_FALSE(shapes[1].filled);
}

// Clockwise from the top: a quarter ends at 3 o'clock, a half at 6, three
// quarters at 9 with the large-arc flag; a full turn is two half arcs.
TEST(IndicatorViewTest, SweepsFromTheTopClockwise) {
  struct Case {
    float progress;
    const char* ring;
    const char* pie;
  };
  // The path's sixth field is the large-arc flag: it becomes 1 only at 0.75, past half a turn. At
  // 0 the path has no arc at all.
  const Case cases[] = {
      {0.0f, "M 25 5", "M 25 25 L 25 0 L 25 2 L 25 25 Z"},
      {0.25f, "M 25 5 A 20 20 0 0 1 45 25", "M 25 25 L 25 0 L 25 2 A 23 23 0 0 1 48 25 L 25 25 Z"},
      {0.5f, "M 25 5 A 20 20 0 0 1 25 45", "M 25 25 L 25 0 L 25 2 A 23 23 0 0 1 25 48 L 25 25 Z"},
      {0.75f, "M 25 5 A 20 20 0 1 1 5 25", "M 25 25 L 25 0 L 25 2 A 23 23 0 1 1 2 25 L 25 25 Z"},
      {1.0f, "M 25 5 A 20 20 0 0 1 25 45 A 20 20 0 0 1 25 5",
       "M 25 25 L 25 0 L 25 2 A 23 23 0 0 1 25 48 A 23 23 0 0 1 25 2 L 25 25 Z"},
  };
  HTProgressHUDRingIndicatorView ring;
  HTProgressHUDPieIndicatorView pie;
  for (const Case& c : cases) {
    ring.set_progress(c.progress);
    pie.set_progress(c.progress);
    // Index 1 is the progress shape; index 0 is the background drawn beneath it.
    EXPECT_EQ(ring.draw()[1].path, c.ring) << "progress " << c.progress;
    EXPECT_EQ(pie.draw()[1].path, c.pie) << "progress " << c.progress;
  }
}

TEST(IndicatorViewTest, ProgressIsClampedToZeroThroughOne) {
  // Unclamped, -0.25 would end a clockwise arc a quarter before its start:
  // an almost full pie.
  HTProgressHUDPieIndicatorView pie;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float in;
    float out;
  } cases[] = {{-0.25f, 0.0f}, {1.5f, 1.0f}, {nan, 0.0f}, {0.4f, 0.4f}};
  for (const auto& c : cases) {
    pie.set_progress(c.in);
    EXPECT_EQ(pie.progress(), c.out) << "in " << c.in;
  }
  pie.set_progress(-0.25f);
  EXPECT_EQ(pie.draw()[1].path, "M 25 25 L 25 0 L 25 2 L 25 25 Z");
}

TEST(IndicatorViewTest, CentreTakesXFromTheWidth) {
  // A 60 x 40 ring: the centre is (30, 20), not (20, 20); the radius comes
  // from the shorter side.
  HTProgressHUDRingIndicatorView ring;
  ring.set_frame({0, 0, 60, 40});
  Arc arc = ring.ring_arc(ring.frame());
  EXPECT_EQ(arc.centre, (Point{30, 20}));
  EXPECT_EQ(arc.radius, 15);
  auto shapes = ring.draw();
  EXPECT_EQ(shapes[0].centre, (Point{30, 20}));
  // Unlike the arc, the background shape takes unequal radii, 25 by 15, from the 60 by 40 frame.
  EXPECT_EQ(shapes[0].radii, (Size{25, 15}));
  ring.set_progress(0.25f);
  // A quarter runs from the top at (30, 5) to 3 o'clock at (45, 20), which is centre x 30 plus
  // radius 15.
  EXPECT_EQ(ring.draw()[1].path, "M 30 5 A 15 15 0 0 1 45 20");
}

TEST(IndicatorViewTest, ProgressAsksForARedraw) {
  HTProgressHUDRingIndicatorView ring;
  int redraws = 0;
  ring.set_needs_display_handler([&] { ++redraws; });
  ring.set_progress(0.5f);
  ring.set_progress(0.6f);
  // Clearing the handler stops the count, so the third set_progress leaves it at 2.
  ring.set_needs_display_handler(nullptr);
  ring.set_progress(0.7f);
  EXPECT_EQ(redraws, 2);
}

}  // namespace
}  // namespace hud
