// The stroke paint and the area it covers: the dash caps cap the dashes (a
// Butt one Round where the list has an on length of 0, so that dots show),
// an open outline's start and end caps cap its ends, a list of an odd count
// dashes twice over, and ends that take caps of more than one kind are each
// given their own.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/compute/stroke_dashes.h"
#include "engine/compute/stroke_paint.h"

namespace qor::compute {
namespace {

using types::StrokeCap;
using types::StrokeStyle;

types::Stroke strokeOf(StrokeStyle style, float width, StrokeCap ends, StrokeCap dashCaps) {
  types::Stroke stroke;
  stroke.enabled = true;
  stroke.width = width;
  stroke.style = style;
  stroke.startCap = stroke.endCap = ends;
  stroke.dashStartCap = stroke.dashEndCap = dashCaps;
  // The single cap value is never drawn.
  stroke.cap = StrokeCap::Square;
  types::fillInDashPattern(stroke);
  return stroke;
}

gfx::Path line(float length) {
  gfx::Path path;
  path.moveTo({0.0f, 0.0f});
  path.lineTo({length, 0.0f});
  return path;
}

TEST(StrokePaintTest, TheDashCapsCapTheDashesAndDotsAreRound) {
  struct Case {
    const char* what;
    StrokeStyle style;
    StrokeCap ends, dashCaps;
    std::vector<float> dashes;
    gfx::StrokeCap paintCap;
  };
  const Case cases[] = {
      {"Dotted, Butt dash caps", StrokeStyle::Dotted, StrokeCap::Butt, StrokeCap::Butt, {}, gfx::StrokeCap::Round},
      {"Dotted, Square dash caps", StrokeStyle::Dotted, StrokeCap::Butt, StrokeCap::Square, {}, gfx::StrokeCap::Square},
      {"Dashed, Butt dash caps", StrokeStyle::Dashed, StrokeCap::Round, StrokeCap::Butt, {}, gfx::StrokeCap::Butt},
      {"Dashed, Round dash caps", StrokeStyle::Dashed, StrokeCap::Butt, StrokeCap::Round, {}, gfx::StrokeCap::Round},
      {"Dashed, Square dash caps", StrokeStyle::Dashed, StrokeCap::Butt, StrokeCap::Square, {}, gfx::StrokeCap::Square},
      {"a list with a dot after a dash", StrokeStyle::Dashed, StrokeCap::Butt, StrokeCap::Butt, {5, 2, 0, 2},
       gfx::StrokeCap::Round},
      {"Solid, Round ends", StrokeStyle::Solid, StrokeCap::Round, StrokeCap::Butt, {}, gfx::StrokeCap::Round},
      {"Solid, Butt ends", StrokeStyle::Solid, StrokeCap::Butt, StrokeCap::Round, {}, gfx::StrokeCap::Butt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    types::Stroke stroke = strokeOf(c.style, 4.0f, c.ends, c.dashCaps);
    if (!c.dashes.empty()) stroke.dashArray = c.dashes;
    const gfx::Paint paint = makeStrokePaint(gfx::Paint(), stroke, true);
    EXPECT_EQ(paint.stroke().cap, c.paintCap);
    EXPECT_EQ(paint.pathEffect() != nullptr, c.style != StrokeStyle::Solid);
  }
}

TEST(StrokePaintTest, AListOfAnOddCountDashesTwiceOver) {
  types::Stroke stroke = strokeOf(StrokeStyle::Solid, 2.0f, StrokeCap::Butt, StrokeCap::Butt);
  stroke.dashArray = {4.0f};
  EXPECT_EQ(dashIntervals(stroke), (std::vector<float>{4.0f, 4.0f}));
  stroke.dashArray = {1.0f, 2.0f, 3.0f};
  EXPECT_EQ(dashIntervals(stroke), (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f, 2.0f, 3.0f}));
  const gfx::Paint paint = makeStrokePaint(gfx::Paint(), stroke, false);
  const auto* dash = dynamic_cast<const StrokeDashEffect*>(paint.pathEffect().get());
  ASSERT_NE(dash, nullptr);
  EXPECT_EQ(dash->intervals().size(), 6u);
}

// A dotted line of width 4, dots every 8 units, is covered at each dot as
// far as its cap reaches: 2 along the line for a disc, 2 at the corner of
// a square standing along it; a Butt dash cap draws discs.
TEST(StrokePaintTest, DotsCoverTheirCaps) {
  for (const StrokeCap cap : {StrokeCap::Butt, StrokeCap::Round, StrokeCap::Square}) {
    SCOPED_TRACE(int(cap));
    const types::Stroke stroke = strokeOf(StrokeStyle::Dotted, 4.0f, cap, cap);
    const std::optional<gfx::Path> area = strokeFillPath(stroke, line(40.0f), 4.0f, 1000.0);
    ASSERT_TRUE(area.has_value());
    EXPECT_TRUE(area->contains({16.0f, 0.0f}));
    EXPECT_TRUE(area->contains({17.8f, 0.0f}));
    EXPECT_FALSE(area->contains({20.0f, 0.0f})) << "between dots";
    EXPECT_EQ(area->contains({17.8f, 1.8f}), cap == StrokeCap::Square) << "the corner of a square dot";
  }
}

// A line 40 long and 4 wide, dashes of 10 with gaps of 10: where its ends
// take caps of more than one kind, each end has its own.
TEST(StrokePaintTest, EndsOfDifferentCapsEachHaveTheirOwn) {
  struct Case {
    const char* what;
    StrokeStyle style;
    StrokeCap start, end, dashStart, dashEnd;
    std::vector<glm::vec2> covered, uncovered;
  };
  const Case cases[] = {
      {"a solid line, Round start, Butt end", StrokeStyle::Solid, StrokeCap::Round, StrokeCap::Butt, StrokeCap::Butt,
       StrokeCap::Butt, {{-1.8f, 0.0f}, {39.9f, 1.9f}}, {{-1.8f, 1.5f}, {40.2f, 0.0f}}},
      {"a solid line, Butt start, Square end", StrokeStyle::Solid, StrokeCap::Butt, StrokeCap::Square, StrokeCap::Round,
       StrokeCap::Round, {{41.8f, 1.8f}}, {{-0.2f, 0.0f}}},
      {"dashes, Butt starts, Round ends", StrokeStyle::Dashed, StrokeCap::Butt, StrokeCap::Butt, StrokeCap::Butt,
       StrokeCap::Round, {{11.8f, 0.0f}, {31.8f, 0.0f}}, {{19.8f, 0.0f}, {11.8f, 1.5f}, {-0.2f, 0.0f}}},
      {"dashes, Square starts, Butt ends", StrokeStyle::Dashed, StrokeCap::Round, StrokeCap::Round, StrokeCap::Square,
       StrokeCap::Butt, {{18.2f, 1.8f}, {-1.8f, 0.0f}}, {{10.2f, 0.0f}, {-1.8f, 1.5f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    types::Stroke stroke = strokeOf(c.style, 4.0f, c.start, c.dashStart);
    stroke.endCap = c.end;
    stroke.dashEndCap = c.dashEnd;
    if (c.style == StrokeStyle::Dashed) stroke.dashArray = {10.0f, 10.0f};
    const StrokeDrawing drawing = strokeDrawing(gfx::Paint(), stroke, line(40.0f), 1.0f);
    ASSERT_TRUE(drawing.area.has_value());
    EXPECT_EQ(drawing.paint.style(), gfx::Paint::Style::Fill);
    const std::optional<gfx::Path> area = strokeFillPath(stroke, line(40.0f), 4.0f, 1000.0);
    ASSERT_TRUE(area.has_value());
    for (const glm::vec2 p : c.covered) EXPECT_TRUE(area->contains(p)) << p.x << ", " << p.y;
    for (const glm::vec2 p : c.uncovered) EXPECT_FALSE(area->contains(p)) << p.x << ", " << p.y;
  }
}

// Ends that all take one cap are the paint's: it strokes the outline, and
// an outline without open ends takes only the dash caps.
TEST(StrokePaintTest, OneCapForEveryEndIsThePaints) {
  gfx::Path square;
  square.addRect({0.0f, 0.0f, 40.0f, 40.0f});
  types::Stroke dashed = strokeOf(StrokeStyle::Dashed, 4.0f, StrokeCap::Round, StrokeCap::Square);
  const StrokeDrawing closed = strokeDrawing(gfx::Paint(), dashed, square, 1.0f);
  EXPECT_FALSE(closed.area.has_value());
  EXPECT_EQ(closed.paint.stroke().cap, gfx::StrokeCap::Square);
  EXPECT_TRUE(strokeDrawing(gfx::Paint(), dashed, line(40.0f), 1.0f).area.has_value()) << "open: Round ends";
  dashed.startCap = dashed.endCap = StrokeCap::Square;
  EXPECT_FALSE(strokeDrawing(gfx::Paint(), dashed, line(40.0f), 1.0f).area.has_value());
}

// A 40 x 40 square dashed [8.4, 8.4] at width 15 takes nine and a half
// periods, so ten of 16: the dash from 32 to 40 along the top ends at the
// corner, and the one from 48 runs from 8 down the right side. With [8, 8]
// 9.4 in, a dash starts 1.4 before the top-right corner and turns down:
// Cairo's stroker drew its 1.4 along the top as if it were 7.5 long, so
// the drawing is the area the dash covers, which ends where the dash
// starts.
TEST(StrokePaintTest, ADashTurningACornerNearItsEndIsTheAreaItCovers) {
  gfx::Path square;
  square.addRect({0.0f, 0.0f, 40.0f, 40.0f});
  types::Stroke stroke = strokeOf(StrokeStyle::Dashed, 15.0f, StrokeCap::Butt, StrokeCap::Butt);
  stroke.dashArray = {8.4f, 8.4f};
  const StrokeDrawing plain = strokeDrawing(gfx::Paint(), stroke, square, 1.0f);
  EXPECT_FALSE(plain.area.has_value()) << "no dash turns a corner";
  ASSERT_TRUE(plain.dashes.has_value());
  EXPECT_EQ(plain.paint.pathEffect(), nullptr);
  EXPECT_EQ(plain.paint.style(), gfx::Paint::Style::Stroke);

  stroke.dashArray = {8.0f, 8.0f};
  stroke.dashOffset = 9.4f;
  const StrokeDrawing turning = strokeDrawing(gfx::Paint(), stroke, square, 1.0f);
  ASSERT_TRUE(turning.area.has_value());
  EXPECT_EQ(turning.paint.style(), gfx::Paint::Style::Fill);
  // The dash from 38.6 along the top round to 6.6 down the right side, its
  // miter filling the corner's outside.
  EXPECT_TRUE(turning.area->contains({39.0f, -5.0f}));
  EXPECT_TRUE(turning.area->contains({45.0f, -5.0f})) << "the miter";
  EXPECT_TRUE(turning.area->contains({45.0f, 5.0f}));
  EXPECT_FALSE(turning.area->contains({45.0f, 8.0f})) << "past the dash's end";
  EXPECT_FALSE(turning.area->contains({37.5f, -5.0f})) << "before the dash starts";
  EXPECT_FALSE(turning.area->contains({35.0f, -5.0f})) << "where Cairo poked out";
  const std::optional<gfx::Path> hit = strokeFillPath(stroke, square, 4.0f, 1000.0);
  ASSERT_TRUE(hit.has_value());
  EXPECT_FALSE(hit->contains({37.5f, -5.0f}));
  EXPECT_TRUE(hit->contains({39.0f, -5.0f}));
}

}  // namespace
}  // namespace qor::compute
