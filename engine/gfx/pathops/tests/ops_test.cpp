#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/gfx/core/path_flatten.h"
#include "engine/gfx/pathops/ops.h"

namespace qor::gfx {
namespace {

// Area of a result path (contours wound oppositely for holes).
double resultArea(const Path& p) {
  double sum = 0.0;
  for (const auto& poly : flattenPath(p, 0.01f)) sum += signedArea(poly);
  return std::abs(sum);
}
int resultContours(const Path& p) { return int(flattenPath(p, 0.01f).size()); }

Path rect(float l, float t, float r, float b) {
  Path p;
  p.addRect({l, t, r, b});
  return p;
}

TEST(PathOpsTest, BooleansOfTwoOverlappingSquares) {
  const Path a = rect(0, 0, 10, 10), b = rect(5, 5, 15, 15);
  struct Case {
    PathOp op;
    double area;
    int contours;
  } cases[] = {
      {PathOp::Union, 175, 1},      {PathOp::Intersect, 25, 1}, {PathOp::Difference, 75, 1},
      {PathOp::ReverseDifference, 75, 1}, {PathOp::Xor, 150, 2},
  };
  for (const auto& c : cases) {
    const auto r = pathOp(a, b, c.op);
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR(resultArea(*r), c.area, 1e-3) << int(c.op);
    EXPECT_EQ(resultContours(*r), c.contours) << int(c.op);
  }
  // Disjoint intersection is empty; a hole comes out as its own contour.
  EXPECT_TRUE(pathOp(a, rect(20, 20, 30, 30), PathOp::Intersect)->isEmpty());
  const auto holed = pathOp(a, rect(2, 2, 8, 8), PathOp::Difference);
  EXPECT_NEAR(resultArea(*holed), 64, 1e-3);
  EXPECT_EQ(resultContours(*holed), 2);
  EXPECT_TRUE(holed->contains({1, 1}));
  EXPECT_FALSE(holed->contains({5, 5}));
}

TEST(PathOpsTest, CurvesAreFlattenedFinely) {
  Path circle;
  circle.addOval({-50, -50, 50, 50});
  const auto r = pathOp(circle, rect(0, -60, 60, 60), PathOp::Intersect);
  ASSERT_TRUE(r);
  // Chords lose at most the tolerance along the arc.
  EXPECT_NEAR(resultArea(*r), std::numbers::pi * 2500 / 2, std::numbers::pi * 50 * 0.05);
  // Every vertex lies on the circle or the cutting edge.
  for (glm::vec2 p : r->points()) {
    const float d = std::sqrt(p.x * p.x + p.y * p.y);
    EXPECT_TRUE(std::abs(d - 50) < 0.06f || std::abs(p.x) < 1e-3f) << p.x << "," << p.y;
  }
}

TEST(PathOpsTest, FillRulesAndSimplify) {
  Path twice = rect(0, 0, 10, 10);
  twice.addRect({2, 2, 8, 8});
  EXPECT_NEAR(resultArea(*simplifyPath(twice)), 100, 1e-3);
  twice.setFillRule(FillRule::EvenOdd);
  EXPECT_NEAR(resultArea(*simplifyPath(twice)), 64, 1e-3);
  // A bow tie simplifies into its two triangles.
  Path bow;
  bow.moveTo({0, 0});
  bow.lineTo({10, 10});
  bow.lineTo({10, 0});
  bow.lineTo({0, 10});
  bow.close();
  const auto s = simplifyPath(bow);
  EXPECT_NEAR(resultArea(*s), 50, 1e-3);
  EXPECT_EQ(resultContours(*s), 2);
}

TEST(PathOpsTest, BadInputGivesNothing) {
  Path bad;
  bad.moveTo({0, 0});
  bad.lineTo({NAN, 4});
  bad.lineTo({4, 4});
  EXPECT_FALSE(pathOp(bad, rect(0, 0, 1, 1), PathOp::Union).has_value());
  EXPECT_FALSE(simplifyPath(rect(0, 0, 1e13f, 1)).has_value());
  EXPECT_TRUE(pathOp(Path(), Path(), PathOp::Union)->isEmpty());
}

TEST(StrokeToFillTest, CapsJoinsAndDots) {
  Path line;
  line.moveTo({0, 0});
  line.lineTo({10, 0});
  StrokeStyle s;
  s.width = 2;
  struct Case {
    StrokeCap cap;
    double area;
  } caps[] = {{StrokeCap::Butt, 20}, {StrokeCap::Square, 24}, {StrokeCap::Round, 20 + std::numbers::pi}};
  for (const auto& c : caps) {
    s.cap = c.cap;
    EXPECT_NEAR(resultArea(*strokeToFill(line, s)), c.area, 0.05) << int(c.cap);
  }
  // A closed square of side 10 stroked 2 wide: miter fills the corners,
  // bevel cuts half of each outer corner square, round a quarter circle.
  const Path square = rect(0, 0, 10, 10);
  s.cap = StrokeCap::Butt;
  struct JoinCase {
    StrokeJoin join;
    double area;
  } joins[] = {{StrokeJoin::Miter, 144 - 64}, {StrokeJoin::Bevel, 80 - 2}, {StrokeJoin::Round, 80 - 4 * (1 - std::numbers::pi / 4)}};
  for (const auto& j : joins) {
    s.join = j.join;
    const auto r = strokeToFill(square, s);
    EXPECT_NEAR(resultArea(*r), j.area, 0.05) << int(j.join);
    EXPECT_EQ(resultContours(*r), 2);
  }
  // A miter beyond the limit becomes a bevel.
  s.join = StrokeJoin::Miter;
  s.miterLimit = 1.2f;  // a right angle needs 1.414
  EXPECT_NEAR(resultArea(*strokeToFill(square, s)), 78, 0.05);
  // Zero-length contours: dots for round and square caps, nothing for butt.
  Path dot;
  dot.moveTo({5, 5});
  dot.lineTo({5, 5});
  s.cap = StrokeCap::Round;
  EXPECT_NEAR(resultArea(*strokeToFill(dot, s)), std::numbers::pi, 0.05);
  s.cap = StrokeCap::Square;
  EXPECT_NEAR(resultArea(*strokeToFill(dot, s)), 4, 1e-3);
  s.cap = StrokeCap::Butt;
  EXPECT_TRUE(strokeToFill(dot, s)->isEmpty());
  s.width = 0;
  EXPECT_FALSE(strokeToFill(line, s).has_value());
}

TEST(OffsetPathTest, GrowsAndShrinksByHalfTheDistance) {
  Path square = rect(0, 0, 10, 10);
  square.setFillRule(FillRule::EvenOdd);
  EXPECT_EQ(offsetPath(square, false, 0), square);
  const Path grown = offsetPath(square, false, 4);
  EXPECT_EQ(grown.bounds(), (Rect{-2, -2, 12, 12}));
  EXPECT_NEAR(resultArea(grown), 196, 1e-3);
  const Path round = offsetPath(square, true, 4);
  EXPECT_NEAR(resultArea(round), 100 + 4 * 20 + std::numbers::pi * 4, 0.1);
  const Path shrunk = offsetPath(square, false, -4);
  EXPECT_EQ(shrunk.bounds(), (Rect{2, 2, 8, 8}));
  EXPECT_EQ(resultContours(shrunk), 1);
}

}  // namespace
}  // namespace qor::gfx
