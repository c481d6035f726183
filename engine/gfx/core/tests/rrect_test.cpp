/*
 * Checks that rounded rectangles turn unusable input into a consistent shape, and that hit
 * testing, path bounds and outsets follow that adjusted shape rather than the raw arguments.
 */
#include <gtest/gtest.h>

#include "engine/gfx/core/rrect.h"

namespace qor::gfx {
namespace {

TEST(RRectTest, RadiiAreMadeUsable) {
  // Too large: scaled by one factor so that 60 + 60 fits 100.
  const RRect r = RRect::makeRectXY({0, 0, 100, 200}, 60, 60);
  // The width sets the factor: 100 / (60 + 60) takes 60 to 50. The vertical radii would fit 200
  // but shrink by the same factor, which keeps the corner's proportions.
  EXPECT_FLOAT_EQ(r.radii()[0].x, 50.0f);
  EXPECT_FLOAT_EQ(r.radii()[0].y, 50.0f);
  // A corner with one radius 0 or not finite becomes square.
  const RRect s = RRect::make({10, 10, 0, 0}, {CornerRadii(0, 5), CornerRadii(NAN, 1), CornerRadii(2, 2), CornerRadii(-1, 3)});
  // Swapped edges are sorted, so {10, 10, 0, 0} is not treated as empty.
  EXPECT_EQ(s.rect(), (Rect{0, 0, 10, 10}));
  EXPECT_EQ(s.radii()[0], CornerRadii(0, 0));
  EXPECT_EQ(s.radii()[1], CornerRadii(0, 0));
  EXPECT_EQ(s.radii()[2], CornerRadii(2, 2));
  EXPECT_TRUE(RRect::makeOval({0, 0, 20, 10}).isOval());
  EXPECT_TRUE(RRect::makeRectXY({0, 0, 20, 10}, 0, 4).isRect());
  EXPECT_TRUE(RRect::makeRectXY({0, 0, INFINITY, 10}, 1, 1).isEmpty());
}

TEST(RRectTest, ContainsFollowsTheCornerArcs) {
  const RRect r = RRect::makeRectXY({0, 0, 100, 100}, 20, 20);
  // The top left arc has its centre at (20, 20) and radius 20. Point (5.9, 5.9) is 14.1 * sqrt(2),
  // about 19.94, away and inside; (5.8, 5.8) is about 20.08 away and outside.
  struct Case {
    glm::vec2 p;
    bool inside;
  } cases[] = {
      {{50, 50}, true},  {{1, 1}, false},   {{6, 6}, true},      {{5.9f, 5.9f}, true},
      {{5.8f, 5.8f}, false}, {{0, 50}, true}, {{100, 100}, false}, {{99, 50}, true},
      {{101, 50}, false}, {{94, 94}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(RRectTest, PathAndOutset) {
  const RRect r = RRect::makeRectXY({0, 0, 10, 10}, 2, 2);
  EXPECT_EQ(r.toPath().bounds(), (Rect{0, 0, 10, 10}));
  const RRect o = r.outset(3);
  EXPECT_EQ(o.rect(), (Rect{-3, -3, 13, 13}));
  // Outsetting moves the edges and adds the same distance to the radii, 2 + 3 = 5; an inset of 6
  // per side uses up the width of 10 and leaves an empty shape.
  EXPECT_EQ(o.radii()[2], CornerRadii(5, 5));
  EXPECT_TRUE(r.outset(-6).isEmpty());
}

}  // namespace
}  // namespace qor::gfx
