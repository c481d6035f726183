#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gfx/core/path.h"
#include "engine/gfx/svg/path.h"

namespace qor::gfx {
namespace {

using V = PathVerb;

Path parse(const char* text) {
  auto parsed = parseSvgPathData(text);
  EXPECT_TRUE(parsed.hasValue()) << text;
  return parsed.hasValue() ? *parsed : Path();
}

std::vector<PathVerb> verbsOf(const Path& p) { return {p.verbs().begin(), p.verbs().end()}; }
std::vector<glm::vec2> pointsOf(const Path& p) { return {p.points().begin(), p.points().end()}; }

TEST(PathBuildTest, DrawingVerbStartsAContourWhereNeeded) {
  Path p;
  EXPECT_TRUE(p.isEmpty());
  p.lineTo({5, 5});  // no contour yet: starts at the origin
  p.close();
  p.close();  // nothing open: ignored
  p.quadTo({1, 1}, {2, 2});  // after a close: starts at the last contour's start
  EXPECT_EQ(verbsOf(p), (std::vector<PathVerb>{V::Move, V::Line, V::Close, V::Move, V::Quad}));
  EXPECT_EQ(pointsOf(p), (std::vector<glm::vec2>{{0, 0}, {5, 5}, {0, 0}, {1, 1}, {2, 2}}));

  Path q;
  q.moveTo({3, 4});
  q.lineTo({6, 4});
  q.close();
  q.cubicTo({1, 1}, {2, 2}, {3, 3});
  EXPECT_EQ(q.points()[2], glm::vec2(3, 4));
  EXPECT_FALSE(q.isEmpty());
  q.reset();
  EXPECT_TRUE(q.isEmpty());
  EXPECT_EQ(q, Path());
}

// A closed polyline added in one step is the path that moveTo, lineTo and
// close make of its points, wherever it follows: on an empty path, after
// an open contour and after a closed one, a line drawn after it starting
// at its first point.
TEST(PathBuildTest, ClosedPolylineIsMoveLinesAndClose) {
  const std::vector<glm::vec2> points = {{1, 2}, {5, 2}, {5, 7}, {3, 9}, {-1, 4}, {0.5f, 0.25f}, {2, 2}};
  for (std::size_t count = 1; count <= points.size(); ++count) {
    for (int before = 0; before < 3; ++before) {
      Path stepwise;
      if (before > 0) {
        stepwise.moveTo({-5, -5});
        stepwise.lineTo({-3, -6});
        if (before == 2) stepwise.close();
      }
      Path once = stepwise;
      stepwise.moveTo(points[0]);
      for (std::size_t i = 1; i < count; ++i) stepwise.lineTo(points[i]);
      stepwise.close();
      once.addClosedPolyline(count, [&](std::size_t i) { return points[i]; });
      stepwise.lineTo({8, 8});
      once.lineTo({8, 8});
      EXPECT_EQ(verbsOf(once), verbsOf(stepwise)) << count << " " << before;
      EXPECT_EQ(pointsOf(once), pointsOf(stepwise)) << count << " " << before;
    }
  }
  Path empty;
  empty.addClosedPolyline(0, [&](std::size_t i) { return points[i]; });
  EXPECT_TRUE(empty.isEmpty());
}

TEST(PathBuildTest, EqualityComparesEverything) {
  const auto make = [](float weight) {
    Path p;
    p.moveTo({0, 0});
    p.conicTo({1, 0}, {1, 1}, weight);
    return p;
  };
  EXPECT_EQ(make(0.5f), make(0.5f));
  EXPECT_NE(make(0.5f), make(0.6f));
  Path evenOdd = make(0.5f);
  evenOdd.setFillRule(FillRule::EvenOdd);
  EXPECT_NE(evenOdd, make(0.5f));
  Path moved = make(0.5f);
  moved.transform(glm::mat3(1, 0, 0, 0, 1, 0, 0, 1e-3f, 1));
  EXPECT_NE(moved, make(0.5f));
}

TEST(PathBuildTest, RectStartsTopLeftInBothDirections) {
  Path cw;
  cw.addRect({10, 20, 110, 70});
  EXPECT_EQ(verbsOf(cw), (std::vector<PathVerb>{V::Move, V::Line, V::Line, V::Line, V::Close}));
  EXPECT_EQ(pointsOf(cw), (std::vector<glm::vec2>{{10, 20}, {110, 20}, {110, 70}, {10, 70}}));

  Path ccw;
  ccw.addRect({110, 70, 10, 20}, PathDirection::CounterClockwise);  // unsorted: sorted first
  EXPECT_EQ(pointsOf(ccw), (std::vector<glm::vec2>{{10, 20}, {10, 70}, {110, 70}, {110, 20}}));
}

TEST(PathBuildTest, OvalStartsAtRightMiddleWithQuarterConics) {
  Path cw;
  cw.addOval({0, 0, 200, 100});
  EXPECT_EQ(verbsOf(cw), (std::vector<PathVerb>{V::Move, V::Conic, V::Conic, V::Conic, V::Conic, V::Close}));
  // Start, then (control, end) per quarter.
  EXPECT_EQ(pointsOf(cw), (std::vector<glm::vec2>{{200, 50},
                                                  {200, 100}, {100, 100},
                                                  {0, 100}, {0, 50},
                                                  {0, 0}, {100, 0},
                                                  {200, 0}, {200, 50}}));
  for (float w : cw.conicWeights()) EXPECT_NEAR(w, std::sqrt(0.5f), 1e-7f);

  Path ccw;
  ccw.addOval({0, 0, 200, 100}, PathDirection::CounterClockwise);
  EXPECT_EQ(ccw.points()[0], glm::vec2(200, 50));
  EXPECT_EQ(ccw.points()[2], glm::vec2(100, 0));
  EXPECT_EQ(ccw.points()[4], glm::vec2(0, 50));
  EXPECT_EQ(ccw.points()[6], glm::vec2(100, 100));
  EXPECT_EQ(ccw.bounds(), (Rect{0, 0, 200, 100}));
}

TEST(PathBuildTest, RoundRectStartsOnLeftEdge) {
  Path cw;
  cw.addRoundRect({0, 0, 300, 200}, 10, 20);
  EXPECT_EQ(verbsOf(cw), (std::vector<PathVerb>{V::Move, V::Line, V::Conic, V::Line, V::Conic, V::Line, V::Conic,
                                                V::Line, V::Conic, V::Close}));
  EXPECT_EQ(pointsOf(cw), (std::vector<glm::vec2>{{0, 180},
                                                  {0, 20}, {0, 0}, {10, 0},      // up, top-left corner
                                                  {290, 0}, {300, 0}, {300, 20},  // top, top-right corner
                                                  {300, 180}, {300, 200}, {290, 200},
                                                  {10, 200}, {0, 200}, {0, 180}}));
  EXPECT_EQ(cw.bounds(), (Rect{0, 0, 300, 200}));

  Path ccw;
  ccw.addRoundRect({0, 0, 300, 200}, 10, 20, PathDirection::CounterClockwise);
  EXPECT_EQ(ccw.points()[0], glm::vec2(0, 20));
  EXPECT_EQ(ccw.points()[1], glm::vec2(0, 180));
  EXPECT_EQ(ccw.points()[3], glm::vec2(10, 200));  // round the bottom-left corner first
  EXPECT_EQ(ccw.points().back(), glm::vec2(0, 20));
}

TEST(PathBuildTest, RoundRectRadiiAreMadeUsable) {
  // Radii 40 + 40 exceed the height 50: all scale by 50 / 80.
  Path scaled;
  scaled.addRoundRect({0, 0, 100, 50}, 40, 40);
  EXPECT_EQ(scaled.points()[0], glm::vec2(0, 25));
  EXPECT_EQ(scaled.points()[3], glm::vec2(25, 0));

  // A radius of zero or below (or not finite) in either direction squares
  // that corner: no conic there.
  Path mixed;
  mixed.addRoundRect({0, 0, 100, 100}, {CornerRadii{10, 10}, CornerRadii{-1, 5}, CornerRadii{NAN, 5}, CornerRadii{5, 0}});
  int conics = 0;
  for (auto v : mixed.verbs()) conics += v == V::Conic;
  EXPECT_EQ(conics, 1);
  EXPECT_EQ(mixed.points()[0], glm::vec2(0, 100));

  // No usable radius at all: the plain rectangle.
  Path square;
  square.addRoundRect({0, 0, 100, 100}, 0, 10);
  Path rect;
  rect.addRect({0, 0, 100, 100});
  EXPECT_EQ(square, rect);
  EXPECT_TRUE(square.isRect());
}

TEST(PathBoundsTest, ExactExtentOfLinesAndCurves) {
  struct Case {
    const char* text;
    Rect expected;
  };
  const Case cases[] = {
      {"M10 20L30 -5L-4 8", {-4, -5, 30, 20}},
      {"M0 0Q5 10 10 0", {0, 0, 10, 5}},                  // control point at 10, curve peak at 5
      {"M0 0C0 -10 10 -10 10 0", {0, -7.5f, 10, 0}},     // control points at -10
      {"M5 5M0 0L1 1", {0, 0, 5, 5}},                    // a lone move counts
      {"", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse(c.text).bounds(), c.expected);
  }

  Path conic;
  conic.moveTo({0, 0});
  conic.conicTo({50, 100}, {100, 0}, 0.5f);
  const Rect cb = conic.bounds();
  EXPECT_FLOAT_EQ(cb.bottom, 100.0f / 3.0f);
  EXPECT_EQ(cb.left, 0.0f);
  EXPECT_EQ(cb.right, 100.0f);
}

// Bounds must hold every point of the curve and be reached by some.
TEST(PathBoundsTest, AgreesWithDenseSampling) {
  struct Curve {
    PathVerb verb;
    glm::vec2 p0, p1, p2, p3;
    float weight;
  };
  const Curve curves[] = {
      {V::Cubic, {0, 0}, {40, -30}, {-20, 80}, {50, 10}, 0},
      {V::Cubic, {3, 7}, {-9, 2}, {14, -6}, {1, 1}, 0},
      {V::Quad, {-5, 3}, {30, 40}, {10, -20}, {}, 0},
      {V::Conic, {0, 0}, {60, -40}, {20, 30}, {}, 0.3f},
      {V::Conic, {0, 0}, {60, -40}, {20, 30}, {}, 2.5f},
  };
  for (const auto& c : curves) {
    Path p;
    p.moveTo(c.p0);
    if (c.verb == V::Cubic) p.cubicTo(c.p1, c.p2, c.p3);
    if (c.verb == V::Quad) p.quadTo(c.p1, c.p2);
    if (c.verb == V::Conic) p.conicTo(c.p1, c.p2, c.weight);
    Rect sampled{c.p0.x, c.p0.y, c.p0.x, c.p0.y};
    for (int i = 0; i <= 20000; ++i) {
      const double t = i / 20000.0, u = 1 - t;
      glm::dvec2 q;
      if (c.verb == V::Cubic) {
        q = u * u * u * glm::dvec2(c.p0) + 3 * u * u * t * glm::dvec2(c.p1) + 3 * u * t * t * glm::dvec2(c.p2) +
            t * t * t * glm::dvec2(c.p3);
      } else {
        const double w = c.verb == V::Conic ? c.weight : 1.0;
        q = (u * u * glm::dvec2(c.p0) + 2 * w * u * t * glm::dvec2(c.p1) + t * t * glm::dvec2(c.p2)) /
            (u * u + 2 * w * u * t + t * t);
      }
      sampled.left = std::min(sampled.left, float(q.x));
      sampled.top = std::min(sampled.top, float(q.y));
      sampled.right = std::max(sampled.right, float(q.x));
      sampled.bottom = std::max(sampled.bottom, float(q.y));
    }
    const Rect b = p.bounds();
    EXPECT_LE(b.left, sampled.left);
    EXPECT_LE(b.top, sampled.top);
    EXPECT_GE(b.right, sampled.right);
    EXPECT_GE(b.bottom, sampled.bottom);
    EXPECT_NEAR(b.left, sampled.left, 1e-3);
    EXPECT_NEAR(b.top, sampled.top, 1e-3);
    EXPECT_NEAR(b.right, sampled.right, 1e-3);
    EXPECT_NEAR(b.bottom, sampled.bottom, 1e-3);
  }
}

TEST(PathTransformTest, MapsPointsKeepsWeightsAndRule) {
  Path p;
  p.setFillRule(FillRule::EvenOdd);
  p.addOval({0, 0, 100, 100});
  // First translate by (-10, 0), then scale by (2, 0.5): column-major.
  const glm::mat3 m(2, 0, 0, 0, 0.5f, 0, -20, 0, 1);
  p.transform(m);
  EXPECT_EQ(p.points()[0], glm::vec2(180, 25));
  EXPECT_EQ(p.bounds(), (Rect{-20, 0, 180, 50}));
  EXPECT_EQ(p.fillRule(), FillRule::EvenOdd);
  for (float w : p.conicWeights()) EXPECT_NEAR(w, std::sqrt(0.5f), 1e-7f);

  // A quarter turn: (x, y) -> (-y, x).
  Path r = parse("M1 2L3 4");
  r.transform(glm::mat3(0, 1, 0, -1, 0, 0, 0, 0, 1));
  EXPECT_EQ(pointsOf(r), (std::vector<glm::vec2>{{-2, 1}, {-4, 3}}));
  // A contour started after a close follows the transform too.
  Path c = parse("M1 1L2 1Z");
  c.transform(glm::mat3(1, 0, 0, 0, 1, 0, 5, 5, 1));
  c.lineTo({0, 0});
  EXPECT_EQ(c.points()[2], glm::vec2(6, 6));
}

TEST(PathIsRectTest, RecognisesClosedAxisAlignedRectangles) {
  struct Case {
    const char* text;
    bool isRect;
  };
  const Case cases[] = {
      {"M0 0L10 0L10 20L0 20Z", true},
      {"M0 0H10V20H0V0Z", true},               // explicit return to the start
      {"M0 0L0 20L10 20L10 0Z", true},         // counter-clockwise
      {"M10 20L0 20L0 0L10 0Z", true},         // starting at another corner
      {"M5 0L10 0L10 20L0 20L0 0Z", true},     // starting mid-edge
      {"M0 0L4 0L10 0L10 20L0 20Z", true},     // point in the middle of a side
      {"M0 0L0 0L10 0L10 20L10 20L0 20Z", true},  // repeated points
      {"M0 0L10 0L10 20L0 20", false},         // not closed
      {"M0 0L10 0L10 20Z", false},             // triangle
      {"M0 0L10 0L0 0Z", false},               // no area
      {"M0 0L10 0L10 20L0 20L0 -5L0 0Z", false},  // turns back on itself
      {"M0 0L10 0L10 20L0 20L0 0L10 0Z", false},  // goes round more than once
      {"M0 0L10 0L10 20L0 21Z", false},        // slanted side
      {"M0 0L10 0L10 20L0 20ZM30 30L40 30L40 40L30 40Z", false},  // two contours
      {"M0 0L10 0Q10 20 10 20L0 20Z", false},  // a curve
      {"M0 0", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse(c.text).isRect(), c.isRect);
  }

  Rect r;
  ASSERT_TRUE(parse("M10 20L0 20L0 0L10 0Z").isRect(&r));
  EXPECT_EQ(r, (Rect{0, 0, 10, 20}));

  Path built;
  built.addRect({1, 2, 3, 4}, PathDirection::CounterClockwise);
  EXPECT_TRUE(built.isRect());
  Path oval;
  oval.addOval({0, 0, 10, 10});
  EXPECT_FALSE(oval.isRect());
  Path round;
  round.addRoundRect({0, 0, 10, 10}, 2, 2);
  EXPECT_FALSE(round.isRect());
}

}  // namespace
}  // namespace qor::gfx
