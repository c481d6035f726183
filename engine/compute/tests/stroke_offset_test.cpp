// An Inner or Outer dashed stroke of a closed outline with one cap for
// every end runs along the outline moved half its width in or out, at its
// own width: its dashes fitted to the moved outline's length, starting at
// the point of it nearest the outline's start and running the same way,
// and covering the band between the two outlines and nothing across the
// shape's outline. Each case's figures are worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/compute/stroke_dashes.h"
#include "engine/compute/stroke_offset.h"
#include "engine/compute/stroke_paint.h"
#include "engine/gfx/core/path_flatten.h"
#include "engine/gfx/pathops/ops.h"

namespace qor::compute {
namespace {

using types::StrokeCap;
using types::StrokePosition;

types::Stroke dashedStroke(float width, std::vector<float> dashes, StrokePosition position) {
  types::Stroke stroke;
  stroke.enabled = true;
  stroke.width = width;
  stroke.style = types::StrokeStyle::Dashed;
  stroke.dashArray = std::move(dashes);
  stroke.position = position;
  return stroke;
}

gfx::Path circle(float r) {
  gfx::Path p;
  p.addOval({100 - r, 100 - r, 100 + r, 100 + r});
  return p;
}

// The dashes as lists of their points.
std::vector<std::vector<glm::vec2>> dashesOf(const gfx::Path& path) {
  std::vector<std::vector<glm::vec2>> out;
  for (const gfx::Polyline& p : gfx::flattenPath(path, 0.01f)) out.push_back(p.points);
  return out;
}

double lengthOf(const std::vector<glm::vec2>& points) {
  double sum = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) sum += glm::length(points[i] - points[i - 1]);
  return sum;
}

double areaOf(const gfx::Path& p) {
  double sum = 0.0;
  for (const auto& poly : gfx::flattenPath(p, 0.01f)) sum += gfx::signedArea(poly);
  return std::abs(sum);
}

TEST(StrokeOffsetTest, WhichStrokesDashAlongTheMovedOutline) {
  gfx::Path open;
  open.moveTo({0, 0});
  open.lineTo({50, 0});
  gfx::Path mixed = circle(20);
  mixed.moveTo({0, 0});
  mixed.lineTo({50, 0});
  struct Case {
    const char* what;
    types::Stroke stroke;
    gfx::Path path;
    bool moved;
  };
  types::Stroke roundCaps = dashedStroke(4, {8, 8}, StrokePosition::Inner);
  roundCaps.startCap = roundCaps.endCap = roundCaps.dashStartCap = roundCaps.dashEndCap = StrokeCap::Round;
  types::Stroke unlikeCaps = roundCaps;
  unlikeCaps.dashEndCap = StrokeCap::Square;
  types::Stroke dotted = dashedStroke(4, {}, StrokePosition::Outer);
  dotted.style = types::StrokeStyle::Dotted;
  types::Stroke solid = dashedStroke(4, {}, StrokePosition::Outer);
  solid.style = types::StrokeStyle::Solid;
  const Case cases[] = {
      {"Inner, dashed, Butt caps", dashedStroke(4, {8, 8}, StrokePosition::Inner), circle(20), true},
      {"Outer, dashed", dashedStroke(4, {8, 8}, StrokePosition::Outer), circle(20), true},
      {"Center", dashedStroke(4, {8, 8}, StrokePosition::Center), circle(20), false},
      {"Round caps alike", roundCaps, circle(20), true},
      {"dash caps unlike", unlikeCaps, circle(20), false},
      {"Dotted (its gaps above 0)", dotted, circle(20), true},
      {"Solid", solid, circle(20), false},
      {"a list of zeros", dashedStroke(4, {0, 0}, StrokePosition::Outer), circle(20), false},
      {"an open outline", dashedStroke(4, {8, 8}, StrokePosition::Outer), open, false},
      {"an open contour after a closed one", dashedStroke(4, {8, 8}, StrokePosition::Outer), mixed, false},
      {"no contour", dashedStroke(4, {8, 8}, StrokePosition::Outer), gfx::Path(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(usesOffsetDashing(c.path, c.stroke), c.moved) << c.what;
}

// The dashes the stroke puts down along the moved outline.
std::vector<std::vector<glm::vec2>> movedDashes(const gfx::Path& outline, const types::Stroke& stroke) {
  const auto effect = StrokeDashEffect::make(stroke.dashArray, 0.0f, stroke.width, true);
  const auto dashed = effect->filterPath(offsetOutline(outline, stroke, 1.0f), 1.0f);
  return dashed ? dashesOf(*dashed) : std::vector<std::vector<glm::vec2>>{};
}

bool hasDashFrom(const std::vector<std::vector<glm::vec2>>& dashes, glm::vec2 from, glm::vec2 to) {
  for (const auto& d : dashes) {
    if (glm::length(d.front() - from) < 0.01f && glm::length(d.back() - to) < 0.01f) return true;
  }
  return false;
}

// A circle of radius 40 stroked 6 wide with [10, 10]: Outer, the dashes run
// round the circle of 43, 2 pi 43 = 270.2 long, so 14 periods (13.5 of 20)
// of 19.30; Inner round the circle of 37, 232.5 long, 12 periods (11.6) of
// 19.37. One starts at the moved circle's right-middle point, where the
// circle starts. The stroke is drawn 6 wide, not through the paint's
// dasher.
TEST(StrokeOffsetTest, ACirclesDashesRunRoundTheMovedCircleAtTheStrokesWidth) {
  for (const auto& [position, radius, periods] :
       {std::tuple{StrokePosition::Outer, 43.0, 14}, std::tuple{StrokePosition::Inner, 37.0, 12}}) {
    SCOPED_TRACE(radius);
    const types::Stroke stroke = dashedStroke(6, {10, 10}, position);
    const StrokeDrawing drawing = strokeDrawing(gfx::Paint(), stroke, circle(40), 1.0f);
    EXPECT_TRUE(drawing.dashes || drawing.area);
    EXPECT_EQ(drawing.paint.pathEffect(), nullptr);
    if (drawing.dashes) {
      EXPECT_EQ(drawing.paint.stroke().width, 6.0f);
    }
    const auto dashes = movedDashes(circle(40), stroke);
    ASSERT_EQ(dashes.size(), std::size_t(periods));
    const double dash = 2.0 * std::numbers::pi * radius / periods / 2.0;
    for (const auto& d : dashes) {
      EXPECT_NEAR(lengthOf(d), dash, 0.05);
      for (const glm::vec2 p : d) EXPECT_NEAR(glm::length(p - glm::vec2(100, 100)), radius, 0.06);
    }
    bool fromStart = false;
    for (const auto& d : dashes) fromStart |= glm::length(d.front() - glm::vec2(100 + radius, 100)) < 0.01f;
    EXPECT_TRUE(fromStart);
  }
}

// A 100 x 60 rectangle stroked 10 wide Inner with [20, 10]: the moved
// rectangle (5, 5) to (95, 55) is 280 round, 9 periods (9.33 of 30) of
// 31.11, a dash from (5, 5) towards (95, 5), 20.74 long; Outer the
// rectangle (-5, -5) to (105, 65), 360 round, 12 periods, a dash from
// (-5, -5) 20 long.
TEST(StrokeOffsetTest, ARectanglesDashesStartAtTheMovedCorner) {
  gfx::Path rect;
  rect.addRect({0, 0, 100, 60});
  for (const auto& [position, corner, first, count] :
       {std::tuple{StrokePosition::Inner, 5.0f, 20.0f * 280.0f / 270.0f, 9},
        std::tuple{StrokePosition::Outer, -5.0f, 20.0f, 12}}) {
    SCOPED_TRACE(corner);
    const auto dashes = movedDashes(rect, dashedStroke(10, {20, 10}, position));
    EXPECT_EQ(dashes.size(), std::size_t(count));
    EXPECT_TRUE(hasDashFrom(dashes, {corner, corner}, {corner + first, corner}));
  }
}

// Exported at ten pixels to the unit, the moved circle keeps within a
// twentieth of a pixel of the true one between its corners too (in
// Clipper's units of 1/1024), as the drawing flattens curves.
TEST(StrokeOffsetTest, TheMovedOutlineIsFlattenedForTheDevicesScale) {
  const gfx::Path moved = offsetOutline(circle(40), dashedStroke(6, {10, 10}, StrokePosition::Outer), 10.0f);
  const auto rings = gfx::flattenPath(moved, 0.001f);
  ASSERT_EQ(rings.size(), 1u);
  const auto& p = rings[0].points;
  double worst = 0.0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const glm::vec2 middle = (p[i] + p[(i + 1) % p.size()]) / 2.0f;
    worst = std::max(worst, std::abs(double(glm::length(middle - glm::vec2(100, 100))) - 43.0));
  }
  EXPECT_LT(worst, 0.005 + 2.0 / 1024);
}

// The hit region of the circle's Outer stroke is its dashes' half of the
// band from 40 to 46 (pi (46^2 - 40^2) / 2 = 810.5), none of it inside the
// circle; Inner half of the band from 34 to 40 (697.4), none outside.
TEST(StrokeOffsetTest, TheHitRegionIsHalfTheBandOnTheStrokesSide) {
  const gfx::Path shape = circle(40);
  for (const auto& [position, inner, outer] :
       {std::tuple{StrokePosition::Outer, 40.0, 46.0}, std::tuple{StrokePosition::Inner, 34.0, 40.0}}) {
    SCOPED_TRACE(inner);
    const auto region = strokeFillPath(dashedStroke(6, {10, 10}, position), shape, 4.0f, 4096);
    ASSERT_TRUE(region.has_value());
    const auto united = gfx::simplifyPath(*region);
    ASSERT_TRUE(united.has_value());
    EXPECT_NEAR(areaOf(*united), std::numbers::pi * (outer * outer - inner * inner) / 2.0, 3.0);
    const auto across = gfx::pathOp(*region, shape,
                                    position == StrokePosition::Outer ? gfx::PathOp::Intersect : gfx::PathOp::Difference);
    ASSERT_TRUE(across.has_value());
    EXPECT_LT(areaOf(*across), 0.5);
  }
}

}  // namespace
}  // namespace qor::compute
