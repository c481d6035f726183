/*
 * Compares outlines built from a frame size and shape settings with points and verbs worked out by
 * hand. No scene or service takes part and nothing is kept between tests, so they can run in any
 * order. Coordinates have their origin at the frame's top left and y grows downwards. Point order
 * is part of the contract here: many checks index points() directly, so an outline with the same
 * look but another starting vertex fails.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/designblocks/blocks/shapes/shape_geometry.h"
#include "engine/designblocks/blocks/shapes/shape_vertex_count.h"
#include "engine/gfx/pathops/corners.h"

namespace qor::designblocks {
namespace {

using gfx::PathVerb;

// The tolerance is absolute and applies to each axis on its own. The default of 0.01 accepts
// constants rounded to two decimals, such as 93.30 for 93.3013.
void expectNear(glm::vec2 actual, glm::vec2 expected, float tolerance = 0.01f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(ShapesGeometry, EllipseStartsRightMiddleAndPassesTheExtremes) {
  const gfx::Path oval = makeEllipseOutline(200.0f, 100.0f);
  ASSERT_FALSE(oval.isEmpty());
  expectNear(oval.points()[0], {200.0f, 50.0f});
  const gfx::Rect bounds = oval.bounds();
  EXPECT_NEAR(bounds.left, 0.0f, 1e-3f);
  EXPECT_NEAR(bounds.top, 0.0f, 1e-3f);
  EXPECT_NEAR(bounds.right, 200.0f, 1e-3f);
  EXPECT_NEAR(bounds.bottom, 100.0f, 1e-3f);
  // Clockwise with y down: the bottom-middle point comes next.
  EXPECT_EQ(oval.verbs()[1], PathVerb::Conic);
  // Point 0 belongs to the move and point 1 is the conic's control point, so index 2 is where the
  // first quarter of the oval ends.
  expectNear(oval.points()[2], {100.0f, 100.0f});
}

TEST(ShapesGeometry, LineIsAnOpenHorizontalSegmentThroughTheMiddle) {
  const gfx::Path line = makeLineOutline(300.0f, 40.0f);
  ASSERT_EQ(line.verbs().size(), 2u);
  EXPECT_EQ(line.verbs()[0], PathVerb::Move);
  EXPECT_EQ(line.verbs()[1], PathVerb::Line);
  expectNear(line.points()[0], {0.0f, 20.0f});
  expectNear(line.points()[1], {300.0f, 20.0f});
}

// The expected points fit a start angle of 90 + 180 / sides degrees, measured clockwise from the
// right. Three sides start at 150 degrees: x = 50 - 50 * 0.866 = 6.70 and y = 50 + 50 * 0.5 = 75.
// Two sides start at 180 degrees, one side at 270, the top.
TEST(ShapesGeometry, PolygonVerticesForSmallCounts) {
  struct Case {
    std::int32_t sides;
    std::vector<glm::vec2> points;
  };
  const Case cases[] = {
      {3, {{6.70f, 75.0f}, {50.0f, 0.0f}, {93.30f, 75.0f}}},
      {2, {{0.0f, 50.0f}, {100.0f, 50.0f}}},
      {1, {{50.0f, 0.0f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sides);
    const gfx::Path path = makePolygonPath(c.sides, 100.0f, 100.0f);
    ASSERT_EQ(path.points().size(), c.points.size());
    for (std::size_t i = 0; i < c.points.size(); ++i) expectNear(path.points()[i], c.points[i]);
    EXPECT_EQ(path.verbs().back(), PathVerb::Close);
  }
}

TEST(ShapesGeometry, VertexCountsOutsideTheRangeAreClamped) {
  // Zero, negative and huge counts must neither divide by zero nor allocate
  // without bound.
  EXPECT_EQ(makePolygonPath(0, 100.0f, 100.0f).points().size(), 1u);
  EXPECT_EQ(makePolygonPath(-7, 100.0f, 100.0f).points().size(), 1u);
  EXPECT_EQ(makePolygonPath(2'000'000'000, 100.0f, 100.0f).points().size(),
            static_cast<std::size_t>(kMaxShapeVertexCount));
  // A star has two vertices per point, one inner and one outer, so a count raised to one gives two
  // vertices.
  EXPECT_EQ(makeStarPath(0, 0.5f, 50.0f, 50.0f, 50.0f, 50.0f).points().size(), 2u);
  EXPECT_EQ(clampShapeVertexCount(-1), kMinShapeVertexCount);
  // The low 32 bits of 1 << 40 are all zero. Narrowing the count before clamping it would
  // therefore give the minimum instead of the maximum.
  EXPECT_EQ(clampShapeVertexCount(1LL << 40), kMaxShapeVertexCount);
}

// Inner and outer vertices alternate, 36 degrees apart, starting with an inner one at 0.5 * 50 =
// 25 below the centre, hence y = 75. Even indices are inner and odd ones outer, which puts the top
// point at index 5, half a turn on.
TEST(ShapesGeometry, FivePointStarStartsAtTheBottomInnerVertex) {
  const gfx::Path star = makeStarPath(5, 0.5f, 50.0f, 50.0f, 50.0f, 50.0f);
  ASSERT_EQ(star.points().size(), 10u);
  expectNear(star.points()[0], {50.0f, 75.0f});
  bool hasTopPoint = false;
  for (const auto p : star.points()) hasTopPoint |= std::abs(p.x - 50.0f) < 0.01f && std::abs(p.y) < 0.01f;
  EXPECT_TRUE(hasTopPoint);
  // The tenth vertex is an outer one (at the full radius from the centre).
  EXPECT_NEAR(glm::length(star.points()[9] - glm::vec2{50.0f, 50.0f}), 50.0f, 0.01f);
  EXPECT_EQ(star.verbs().back(), PathVerb::Close);
}

TEST(ShapesGeometry, EvenStarHasPointsAtTopAndBottom) {
  const gfx::Path star = makeStarPath(4, 0.5f, 50.0f, 50.0f, 50.0f, 50.0f);
  int poles = 0;
  for (const auto p : star.points()) {
    if (std::abs(p.x - 50.0f) < 0.01f && (std::abs(p.y) < 0.01f || std::abs(p.y - 100.0f) < 0.01f)) ++poles;
  }
  EXPECT_EQ(poles, 2);
}

int countCubics(const gfx::Path& path) {
  int cubics = 0;
  for (const auto verb : path.verbs()) cubics += verb == PathVerb::Cubic ? 1 : 0;
  return cubics;
}

// A regular octagon turns 45 degrees at each vertex and a nonagon 40, so these counts pin the
// limit for rounding between the two. Each rounded corner adds one cubic, which makes the number
// of cubics the number of rounded corners.
TEST(ShapesGeometry, RoundCornersRoundsSharpTurnsOnly) {
  PolygonShape octagon;
  octagon.sides = 8;
  octagon.cornerRadius = 10.0f;
  EXPECT_EQ(countCubics(buildPolygonOutline(octagon, false, 100.0f, 100.0f)), 8);
  PolygonShape nonagon = octagon;
  nonagon.sides = 9;
  EXPECT_EQ(countCubics(buildPolygonOutline(nonagon, false, 100.0f, 100.0f)), 0);
  // Stretched, some turns become sharp enough to be rounded.
  EXPECT_GT(countCubics(buildPolygonOutline(nonagon, false, 400.0f, 40.0f)), 0);
}

TEST(ShapesGeometry, RoundCornersOfASquareFollowQuarterCircles) {
  gfx::Path square;
  square.addRect({0.0f, 0.0f, 100.0f, 100.0f});
  const gfx::Path rounded = gfx::roundCorners(square, 10.0f);
  ASSERT_EQ(countCubics(rounded), 4);
  expectNear(rounded.points()[0], {10.0f, 0.0f}, 1e-4f);
  // First corner (top right): from (90, 0) to (100, 10) with handles of
  // about 0.5523 of the trim.
  const auto pts = rounded.points();
  // Finds the index of the first cubic's first point. Counting one point per verb works because
  // just moves and lines come before it. The count asserted above guarantees a hit, so i does not
  // keep its initial zero by accident.
  std::size_t i = 0;
  for (std::size_t v = 0, p = 0; v < rounded.verbs().size(); ++v) {
    if (rounded.verbs()[v] == PathVerb::Cubic) {
      i = p;
      break;
    }
    p += rounded.verbs()[v] == PathVerb::Close ? 0 : 1;
  }
  expectNear(pts[i], {95.523f, 0.0f}, 0.01f);
  expectNear(pts[i + 1], {100.0f, 4.477f}, 0.01f);
  expectNear(pts[i + 2], {100.0f, 10.0f}, 1e-4f);
}

TEST(ShapesGeometry, NoRoundingForZeroNegativeOrNonFiniteRadius) {
  const gfx::Path sharp = makePolygonPath(5, 100.0f, 100.0f);
  // NaN fails every ordered comparison and infinity is greater than zero, so a plain check for
  // radius <= 0 would let both through.
  for (const float r : {0.0f, -3.0f, std::nanf(""), INFINITY}) {
    EXPECT_EQ(gfx::roundCorners(sharp, r), sharp);
    EXPECT_EQ(gfx::roundCornersLegacy(sharp, r), sharp);
  }
  PolygonShape props;
  props.cornerRadius = -5.0f;
  EXPECT_EQ(buildPolygonOutline(props, false, 100.0f, 100.0f), sharp);
}

TEST(ShapesGeometry, LegacyRoundingRoundsEveryVertexWithQuadratics) {
  // A regular dodecagon turns just 30 degrees at each vertex, less than the nonagon that
  // roundCorners leaves sharp, yet all twelve corners are rounded here.
  const gfx::Path rounded = gfx::roundCornersLegacy(makePolygonPath(12, 100.0f, 100.0f), 3.0f);
  int quads = 0;
  for (const auto verb : rounded.verbs()) quads += verb == PathVerb::Quad ? 1 : 0;
  EXPECT_EQ(quads, 12);
  EXPECT_EQ(rounded.verbs().back(), PathVerb::Close);
}

TEST(ShapesGeometry, VectorPathIsStretchedToTheFrame) {
  VectorPath props;
  props.path = "M0 0 L100 0 L100 100 Z";
  gfx::Path outline = buildVectorPathOutline(props, false, 200.0f, 50.0f);
  ASSERT_EQ(outline.points().size(), 3u);
  expectNear(outline.points()[1], {200.0f, 0.0f});
  expectNear(outline.points()[2], {200.0f, 50.0f});
  EXPECT_EQ(outline.fillRule(), gfx::FillRule::EvenOdd);

  // The stretch is the frame width over props.width: 200 / 50 = 4, so x = 100 lands at 400, beyond
  // the frame. Before this the factor was 200 / 100 = 2.
  props.width = 50.0f;
  outline = buildVectorPathOutline(props, false, 200.0f, 50.0f);
  expectNear(outline.points()[1], {400.0f, 0.0f});

  props.fillRule = FillRule::NonZero;
  EXPECT_EQ(buildVectorPathOutline(props, false, 200.0f, 50.0f).fillRule(), gfx::FillRule::Winding);
}

// Rectangles of different size and offset must give the very same outline. The radius stays 10 in
// frame units and is not stretched with the path, although the factors are 3 and 2 for the first
// rectangle and 30 and 20 for the second.
TEST(ShapesGeometry, RoundedRectanglePathDataFillsTheFrame) {
  for (const char* data : {"M0 0 H100 V100 H0 Z", "M10 10 H20 V20 H10 Z"}) {
    SCOPED_TRACE(data);
    VectorPath props;
    props.path = data;
    props.cornerRadius = 10.0f;
    gfx::Path expected;
    expected.addRoundRect({0.0f, 0.0f, 300.0f, 200.0f}, 10.0f, 10.0f);
    expected.setFillRule(gfx::FillRule::EvenOdd);
    EXPECT_EQ(buildVectorPathOutline(props, false, 300.0f, 200.0f), expected);
  }
}

TEST(ShapesGeometry, BadVectorPathInputGivesNeutralOutlines) {
  VectorPath props;
  props.path = "this is not path data";
  EXPECT_TRUE(buildVectorPathOutline(props, false, 10.0f, 10.0f).isEmpty());
  props.path = "M0 0 L10 10";
  // Both values would be divisors of the frame size: 20 / 0 is infinite and 20 / NaN is NaN, and
  // neither may reach a point.
  props.width = 0.0f;
  props.height = std::nanf("");
  const gfx::Path outline = buildVectorPathOutline(props, false, 20.0f, 20.0f);
  for (const auto p : outline.points()) {
    EXPECT_TRUE(std::isfinite(p.x));
    EXPECT_TRUE(std::isfinite(p.y));
  }
}

}  // namespace
}  // namespace qor::designblocks
