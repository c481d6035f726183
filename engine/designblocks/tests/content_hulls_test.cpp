// The convex hulls that groups are measured by: a box of the hull in any
// turned axes is the box of all the points.
#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/designblocks/base/content_hulls.h"
#include "engine/ecs/entity.h"

namespace qor::layout::tree {
namespace {

// The box of the points in axes turned by `angle`: min x, min y, max x, max y.
std::vector<float> boxInAxes(const std::vector<glm::vec2>& points, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  std::vector<float> box{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const glm::vec2& p : points) {
    const float x = c * p.x + s * p.y, y = -s * p.x + c * p.y;
    box = {std::fmin(box[0], x), std::fmin(box[1], y), std::fmax(box[2], x), std::fmax(box[3], y)};
  }
  return box;
}

TEST(ConvexHull, LeavesOutInnerEdgeAndRepeatedPoints) {
  std::vector<glm::vec2> scratch;
  std::vector<glm::vec2> points{{0, 0}, {4, 0}, {2, 0}, {4, 4}, {0, 4}, {2, 2}, {4, 4}, {0, 2}};
  convexHull(points, scratch);
  EXPECT_EQ(points, (std::vector<glm::vec2>{{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
  std::vector<glm::vec2> two{{1, 1}, {1, 1}, {3, 2}};
  convexHull(two, scratch);
  EXPECT_EQ(two, (std::vector<glm::vec2>{{1, 1}, {3, 2}}));
}

TEST(ConvexHull, BoxesOfTheHullAreBoxesOfThePoints) {
  ContentHulls hulls;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> place(-1000.0f, 1000.0f);
    std::vector<glm::vec2> points(1 + random() % 40);
    for (glm::vec2& p : points) p = {place(random), place(random)};
    // Now and then points on a line or a grid, where turns are exactly 0.
    if (seed % 5 == 0) {
      for (std::size_t i = 0; i < points.size(); ++i) points[i] = {float(i % 4), float(i / 4 % 3)};
    }
    const std::vector<glm::vec2> all = points;
    const ecs::Entity block = ecs::Entity(seed);
    hulls.record(block, points);
    const std::vector<glm::vec2> hull(hulls.of(block).begin(), hulls.of(block).end());
    EXPECT_LE(hull.size(), all.size());
    for (const float angle : {0.0f, 0.2f, 1.0f, 2.5f, -0.7f}) {
      EXPECT_EQ(boxInAxes(hull, angle), boxInAxes(all, angle)) << angle;
    }
  }
  hulls.clear();
  EXPECT_TRUE(hulls.of(ecs::Entity(3)).empty());
}

}  // namespace
}  // namespace qor::layout::tree
