/*
 * Checks point containment, flattening, arc-length measuring, dashing and corner rounding on
 * shapes simple enough for the expected numbers to be worked out by hand. The dash tests read the
 * effect's output back through the path's verbs, a PathIter and a ContourMeasureIter, so they rely
 * on those as well as on the effect. An effect refuses bad parameters with a null pointer from
 * make, while a dashing that is too fine shows up later, as an empty optional from filterPath.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/gfx/pathops/contour_measure.h"
#include "engine/gfx/pathops/corner_effect.h"
#include "engine/gfx/pathops/dash_effect.h"
#include "engine/gfx/core/path_flatten.h"
#include "engine/gfx/core/path_iter.h"

namespace qor::gfx {
namespace {

// Counts moves, so it equals the number of dashes only while each dash starts with a move of its
// own.
int contourCount(const Path& p) {
  int n = 0;
  for (auto v : p.verbs()) n += v == PathVerb::Move;
  return n;
}

TEST(PathContainsTest, FillRulesEdgesAndCurves) {
  Path p;
  p.addRect({0, 0, 10, 10});
  p.addRect({2, 2, 8, 8});  // same direction: a hole only under even-odd
  Path circle;
  circle.addOval({0, 0, 20, 20});
  struct Case {
    const Path* path;
    FillRule rule;
    glm::vec2 point;
    bool inside;
  } cases[] = {
      {&p, FillRule::Winding, {5, 5}, true},
      {&p, FillRule::EvenOdd, {5, 5}, false},
      {&p, FillRule::EvenOdd, {1, 5}, true},
      {&p, FillRule::Winding, {0, 5}, true},    // left edge
      {&p, FillRule::Winding, {10, 10}, true},  // corner
      {&p, FillRule::Winding, {10.01f, 5}, false},
      {&p, FillRule::EvenOdd, {2, 5}, true},  // the hole's edge
      {&circle, FillRule::Winding, {10, 10}, true},
      {&circle, FillRule::Winding, {1, 1}, false},
      {&circle, FillRule::Winding, {10, 0}, true},
      {&circle, FillRule::Winding, {3.0f, 3.0f}, true},  // 9.9 from the centre
      {&circle, FillRule::Winding, {2.9f, 2.9f}, false},
  };
  for (const auto& c : cases) {
    // The cases share p under both fill rules, so the rule is set on a copy and p keeps its own
    // for the checks after the loop.
    Path path = *c.path;
    path.setFillRule(c.rule);
    EXPECT_EQ(path.contains(c.point), c.inside) << c.point.x << "," << c.point.y;
  }
  EXPECT_FALSE(p.contains({NAN, 1}));
  // An open contour fills as if closed.
  Path open;
  open.moveTo({0, 0});
  open.lineTo({10, 0});
  open.lineTo({10, 10});
  // The implied closing side is the diagonal from (10, 10) back to (0, 0): (8, 2) lies on the
  // triangle's side of it, (2, 8) beyond it.
  EXPECT_TRUE(open.contains({8, 2}));
  EXPECT_FALSE(open.contains({2, 8}));
}

TEST(PathFlattenTest, CurvesStayWithinTolerance) {
  Path circle;
  circle.addOval({-100, -100, 100, 100});
  for (float tol : {1.0f, 0.1f, 0.01f}) {
    const auto polys = flattenPath(circle, tol);
    ASSERT_EQ(polys.size(), 1u);
    EXPECT_TRUE(polys[0].closed);
    // Chord midpoints lie inside the circle by at most the tolerance.
    const auto& pts = polys[0].points;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const glm::vec2 m = (pts[i] + pts[(i + 1) % pts.size()]) * 0.5f;
      EXPECT_GE(std::sqrt(m.x * m.x + m.y * m.y), 100.0f - tol * 1.05f);
    }
    // An inscribed polygon with chords 1 off a radius of 100 loses about 1.3% of the area, so 2%
    // holds even for the coarsest tolerance. The sign counts too: the default oval direction must
    // give a positive area.
    EXPECT_NEAR(signedArea(polys[0]), std::numbers::pi * 1e4, std::numbers::pi * 1e4 * 0.02);
  }
  Path bad;
  bad.moveTo({0, 0});
  bad.lineTo({INFINITY, 0});
  // One point that is not finite discards the finite start as well.
  EXPECT_TRUE(flattenPath(bad, 0.1f).empty());
}

TEST(ContourMeasureTest, LengthsPositionsAndSegments) {
  Path p;
  p.moveTo({0, 0});
  p.lineTo({30, 0});
  p.lineTo({30, 40});
  p.moveTo({5, 5});  // a lone move has no length and is skipped
  p.addOval({0, 0, 20, 20});
  ContourMeasureIter it(p, false);
  auto a = it.next();
  ASSERT_TRUE(a);
  EXPECT_FLOAT_EQ(a->length(), 70.0f);
  EXPECT_FALSE(a->isClosed());
  glm::vec2 pos, tan;
  // Distance 45 is 15 past the corner at 30, hence (30, 15), heading along +y.
  ASSERT_TRUE(a->getPosTan(45, &pos, &tan));
  EXPECT_NEAR(pos.x, 30, 1e-4);
  EXPECT_NEAR(pos.y, 15, 1e-4);
  EXPECT_EQ(tan, glm::vec2(0, 1));
  Path seg;
  ASSERT_TRUE(a->getSegment(20, 40, &seg, true));
  // From 20 to 40 the piece runs (20, 0), (30, 0), (30, 10), so its bounds show that the corner
  // was kept.
  EXPECT_EQ(seg.bounds(), (Rect{20, 0, 30, 10}));
  EXPECT_FALSE(a->getSegment(40, 20, &seg, true));
  auto b = it.next();
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->isClosed());
  EXPECT_NEAR(b->length(), 20 * std::numbers::pi, 0.05);
  EXPECT_FALSE(it.next());
  // Forced closing adds the closing side.
  ContourMeasureIter closed(p, true);
  // The closing side from (30, 40) to (0, 0) is 50 long: 70 + 50 = 120.
  EXPECT_FLOAT_EQ(closed.next()->length(), 120.0f);
}

TEST(DashPathEffectTest, InvalidIntervalsGiveNoEffect) {
  // Refused are empty and odd counts, a sum of zero, negative and non-finite entries. A single
  // zero is fine as long as the sum is above 0, as {0, 2} shows.
  const std::vector<std::vector<float>> bad = {{}, {5}, {1, 2, 3}, {0, 0}, {-1, 3}, {NAN, 1}, {INFINITY, 1}};
  for (const auto& v : bad) EXPECT_EQ(DashPathEffect::make(v, 0), nullptr) << v.size();
  const float ok[] = {0, 2};
  EXPECT_NE(DashPathEffect::make(ok, 0), nullptr);
}

TEST(DashPathEffectTest, DashesPhaseAndDots) {
  Path line;
  line.moveTo({0, 0});
  line.lineTo({100, 0});
  struct Case {
    std::vector<float> intervals;
    float phase;
    int dashes;
    float firstStart, firstEnd;
  } cases[] = {
      {{10, 10}, 0, 5, 0, 10},
      {{10, 10}, 5, 6, 0, 5},    // starts halfway into the first dash
      {{10, 10}, 15, 5, 5, 15},  // starts halfway into the gap
      {{10, 10}, -5, 5, 5, 15},  // counted from the end of the pattern
      {{0, 20}, 0, 5, 0, 0},     // dots: zero-length dashes at 0, 20, ..., 80
  };
  // With a pattern of 20, phase 5 leaves dashes [0, 5], [15, 25] and so on to [95, 100], six in
  // all. Phase -5 is the same as 15.
  for (const auto& c : cases) {
    auto effect = DashPathEffect::make(c.intervals, c.phase);
    ASSERT_TRUE(effect);
    const auto out = effect->filterPath(line, 1.0f);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(contourCount(*out), c.dashes) << c.phase;
    PathIter iter(*out);
    PathSegment s;
    ASSERT_TRUE(iter.next(s));
    // The first segment read is the move, the second the dash's line; a dot must therefore still
    // carry a line of zero length.
    EXPECT_NEAR(s.pts[0].x, c.firstStart, 1e-4) << c.phase;
    ASSERT_TRUE(iter.next(s));
    EXPECT_NEAR(s.pts[1].x, c.firstEnd, 1e-4) << c.phase;
  }
}

TEST(DashPathEffectTest, ClosedContourJoinsItsFirstDashToTheLast) {
  Path square;
  square.addRect({0, 0, 10, 10});  // length 40
  // The pattern is 25 long, so the second dash starts at 25 and its full 15 ends exactly where the
  // contour closes.
  const float intervals[] = {15, 10};
  const auto out = DashPathEffect::make(intervals, 0)->filterPath(square, 1.0f);
  ASSERT_TRUE(out);
  // Dashes [0, 15] and [25, 40] meet at the start: one contour of length 30.
  EXPECT_EQ(contourCount(*out), 1);
  ContourMeasureIter it(*out, false);
  EXPECT_NEAR(it.next()->length(), 30.0f, 1e-3);
}

TEST(DashPathEffectTest, TooManyDashesMeanNoDashing) {
  Path line;
  line.moveTo({0, 0});
  line.lineTo({1e6f, 0});
  const float tiny[] = {0.1f, 0.1f};  // five million dashes
  EXPECT_FALSE(DashPathEffect::make(tiny, 0)->filterPath(line, 1.0f).has_value());
  const float fine[] = {1, 1};  // 500,000 dashes
  EXPECT_TRUE(DashPathEffect::make(fine, 0)->filterPath(line, 1.0f).has_value());
}

TEST(CornerPathEffectTest, RoundsLineCornersWithQuads) {
  EXPECT_EQ(CornerPathEffect::make(0), nullptr);
  EXPECT_EQ(CornerPathEffect::make(NAN), nullptr);
  Path square;
  square.addRect({0, 0, 10, 10});
  const auto out = CornerPathEffect::make(2)->filterPath(square, 1);
  ASSERT_TRUE(out);
  int quads = 0;
  for (auto v : out->verbs()) quads += v == PathVerb::Quad;
  EXPECT_EQ(quads, 4);
  // A quad from (0, 2) to (2, 0) with its control at the corner passes through (0.5, 0.5), which
  // separates the two points tested.
  EXPECT_FALSE(out->contains({0.2f, 0.2f}));
  EXPECT_TRUE(out->contains({1.5f, 1.5f}));
}

}  // namespace
}  // namespace qor::gfx
