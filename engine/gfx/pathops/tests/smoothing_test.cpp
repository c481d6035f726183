#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/gfx/core/path_flatten.h"
#include "engine/gfx/core/path_iter.h"
#include "engine/gfx/pathops/smoothing.h"

namespace qor::gfx {
namespace {

int countVerb(const Path& p, PathVerb v) {
  int n = 0;
  for (auto x : p.verbs()) n += x == v;
  return n;
}

TEST(PathSmoothingTest, ZeroErrorGivesOneCubicPerPointPair) {
  Path square;
  square.addRect({0, 0, 10, 10});
  const Path out = smoothPath(square, 0);
  // The iterator's points 0,0 10,0 10,10 0,10 and the start again: four curves.
  EXPECT_EQ(countVerb(out, PathVerb::Cubic), 4);
  EXPECT_EQ(countVerb(out, PathVerb::Move), 1);
  EXPECT_EQ(out.points()[0], glm::vec2(0, 0));
  EXPECT_EQ(out.fillRule(), FillRule::Winding);
}

TEST(PathSmoothingTest, SamplesOfACircleFitWithinTheError) {
  // 64 points on a circle of radius 50.
  Path poly;
  for (int i = 0; i < 64; ++i) {
    const double a = 2 * std::numbers::pi * i / 64;
    const glm::vec2 p(float(50 * std::cos(a)), float(50 * std::sin(a)));
    if (i == 0) {
      poly.moveTo(p);
    } else {
      poly.lineTo(p);
    }
  }
  poly.close();
  const Path out = smoothPath(poly, 0.5f);
  EXPECT_LT(countVerb(out, PathVerb::Cubic), 16);
  for (const auto& line : flattenPath(out, 0.01f)) {
    for (glm::vec2 p : line.points) EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), 50, 1.0);
  }
}

TEST(PathSmoothingTest, ContoursRepeatsAndOpenParts) {
  Path p;
  p.addRect({0, 0, 4, 4});
  p.moveTo({10, 10});  // open: its points begin the next contour
  p.lineTo({20, 10});
  p.moveTo({30, 30});
  p.lineTo({30, 30});  // a repeated point makes no zero-length curve
  p.lineTo({40, 30});
  p.lineTo({40, 40});
  p.close();
  p.moveTo({100, 100});  // dropped: never closed
  p.lineTo({200, 100});
  const Path out = smoothPath(p, 0);
  EXPECT_EQ(countVerb(out, PathVerb::Move), 2);
  EXPECT_EQ(countVerb(out, PathVerb::Close), 2);
  // Second contour: 10,10 20,10 30,30 40,30 40,40 and back: five curves.
  EXPECT_EQ(countVerb(out, PathVerb::Cubic), 4 + 5);
  // No curve starts and ends on the same point.
  PathIter it(out);
  PathSegment seg;
  while (it.next(seg)) {
    if (seg.verb == PathVerb::Cubic) {
      EXPECT_NE(seg.pts[0], seg.pts[3]);
    }
  }
  EXPECT_TRUE(smoothPath(Path(), 1).isEmpty());
}

}  // namespace
}  // namespace qor::gfx
