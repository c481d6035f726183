#include <gtest/gtest.h>

#include <cmath>

#include "engine/editor/vector/cubic_closest_point.h"

namespace qor::editor {
namespace {

TEST(CubicClosestPointTest, FindsTheNearestPointAndItsParameter) {
  // A straight cubic from (0, 0) to (30, 0) with evenly spaced controls:
  // B(t) = (30 t, 0).
  const glm::vec2 p0{0, 0}, p1{10, 0}, p2{20, 0}, p3{30, 0};
  struct Case {
    glm::vec2 target;
    float t;
    glm::vec2 point;
    float distance;
  };
  const Case cases[] = {
      {{15, 5}, 0.5f, {15, 0}, 5.0f},     // on a sample
      {{7, -2}, 7.0f / 30.0f, {7, 0}, 2.0f},  // between samples
      {{-10, 0}, 0.0f, {0, 0}, 10.0f},    // before the start
      {{40, 3}, 1.0f, {30, 0}, std::hypot(10.0f, 3.0f)},
  };
  for (const auto& c : cases) {
    const CubicClosestPoint r = findClosestPointOnCubic(p0, p1, p2, p3, c.target, 20);
    EXPECT_NEAR(r.t, c.t, 1e-3f) << c.target.x;
    EXPECT_NEAR(r.point.x, c.point.x, 1e-2f) << c.target.x;
    EXPECT_NEAR(r.point.y, c.point.y, 1e-2f) << c.target.x;
    EXPECT_NEAR(r.distance, c.distance, 1e-3f) << c.target.x;
  }
}

TEST(CubicClosestPointTest, OfTwoEquallyNearStretchesTheEarlierSampleWins) {
  // A symmetric arch: the target on its axis is equally near both sides.
  const CubicClosestPoint r = findClosestPointOnCubic({0, 0}, {0, -40}, {20, -40}, {20, 0}, {10, 100}, 20);
  EXPECT_LT(r.t, 0.5f);
  EXPECT_GE(r.t, 0.0f);
}

}  // namespace
}  // namespace qor::editor
