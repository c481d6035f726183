/*
 * Checks the plane geometry helpers and the tolerant comparisons against hand-worked numbers. The
 * segment and ray cases run from tables: a loop feeds a row to the function and compares the
 * outcome with the row's expected value. Both functions answer with parameters along the given
 * lines rather than with points. The crop matrix is checked column by column, then by moving a
 * point through it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/types/geometry.h"

namespace qor::types {
namespace {

glm::vec3 p(float x, float y) { return {x, y, 0.0f}; }

TEST(SegmentIntersectionTest, Cases) {
  struct Case {
    const char* name;
    glm::vec3 a, b, c, d;
    glm::vec2 expected;
  };
  // The result's x is the position along a-b and its y the position along c-d. In the second row
  // the lines meet at (1, 0): a quarter of the way from 0 to 4, and one whole length before c,
  // hence (0.25, -1). Parallel and disjoint collinear input gives -1 in both parts, overlapping or
  // touching input gives 0 in both.
  const Case cases[] = {
      {"crossing", p(0, 0), p(2, 0), p(1, -1), p(1, 1), {0.5f, 0.5f}},
      {"crossing off the second segment", p(0, 0), p(4, 0), p(1, 1), p(1, 2), {0.25f, -1.0f}},
      {"parallel", p(0, 0), p(2, 0), p(0, 1), p(2, 1), {-1.0f, -1.0f}},
      {"collinear overlapping", p(0, 0), p(2, 0), p(1, 0), p(3, 0), {0.0f, 0.0f}},
      {"collinear disjoint", p(0, 0), p(1, 0), p(2, 0), p(3, 0), {-1.0f, -1.0f}},
      {"collinear disjoint, other side", p(2, 0), p(3, 0), p(0, 0), p(1, 0), {-1.0f, -1.0f}},
      {"collinear contained", p(0, 0), p(3, 0), p(1, 0), p(2, 0), {0.0f, 0.0f}},
      {"collinear sharing an endpoint", p(0, 0), p(1, 0), p(1, 0), p(2, 0), {0.0f, 0.0f}},
      {"vertical collinear disjoint", p(0, 0), p(0, 1), p(0, 2), p(0, 3), {-1.0f, -1.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const glm::vec2 result = segmentIntersection(c.a, c.b, c.c, c.d);
    EXPECT_FLOAT_EQ(result.x, c.expected.x);
    EXPECT_FLOAT_EQ(result.y, c.expected.y);
  }
}

TEST(SegmentIntersectionTest, SharedEndpointMustMatchInZToo) {
  // Same x and y as the touching case, but the endpoints differ in z, so
  // the positional comparison decides; equal coordinates count as "not
  // greater", which puts the touching segments on one side: (-1, -1).
  EXPECT_EQ(segmentIntersection({0, 0, 0}, {1, 0, 0}, {1, 0, 5}, {2, 0, 0}), glm::vec2(-1.0f, -1.0f));
  // Here b and c are both (1, 0, 5), so the segments do touch and the answer becomes (0, 0).
  EXPECT_EQ(segmentIntersection({0, 0, 5}, {1, 0, 5}, {1, 0, 5}, {2, 0, 0}), glm::vec2(0.0f, 0.0f));
}

std::vector<glm::vec4> unitSquare() { return {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}}; }

TEST(RayPolygonHitTest, Cases) {
  struct Case {
    const char* name;
    glm::vec3 origin, through;
    std::vector<glm::vec4> polygon;
    float expected;
  };
  // The expected value is t in origin + t * (through - origin). From (-1, 0.5) through (0, 0.5)
  // the square is entered at t = 1 and left at t = 2, and the later one counts.
  const Case cases[] = {
      {"centre to right edge", p(0.5f, 0.5f), p(1.0f, 0.5f), unitSquare(), 1.0f},
      {"half way to the edge", p(0.5f, 0.5f), p(0.75f, 0.5f), unitSquare(), 2.0f},
      {"from outside through the square takes the far edge", p(-1.0f, 0.5f), p(0.0f, 0.5f), unitSquare(), 2.0f},
      {"pointing away meets no edge ahead", p(2.0f, 0.5f), p(3.0f, 0.5f), unitSquare(), -1.0f},
      {"diagonal to a corner", p(0.5f, 0.5f), p(1.0f, 1.0f), unitSquare(), 1.0f},
      {"empty polygon", p(0, 0), p(1, 0), {}, -1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FLOAT_EQ(rayPolygonHit(c.origin, c.through, c.polygon), c.expected);
  }
}

TEST(RayPolygonHitTest, FallsBackToEdgeExtensions) {
  // A lone horizontal edge from (0, 1) to (1, 1) and back: the vertical ray
  // at x = 3 crosses only the edge's extension, at t = 1.
  const std::vector<glm::vec4> edge = {{0, 1, 0, 0}, {1, 1, 0, 0}};
  EXPECT_FLOAT_EQ(rayPolygonHit(p(3, 0), p(3, 1), edge), 1.0f);
}

TEST(CropTransformTest, ScalesRotatesAndTranslates) {
  EXPECT_EQ(cropTransform(Crop{}, {1.0f, 1.0f}), glm::mat4(1.0f));

  const Crop rotated{2.0f, 3.0f, std::numbers::pi_v<float> / 2.0f, 0.5f, -0.25f};
  // The offsets are fractions of the size: 0.5 * 100 = 50 and -0.25 * 40 = -10. glm indexes by
  // column, so m[0] is the scaled and turned x axis, (0, 2).
  const glm::mat4 m = cropTransform(rotated, {100.0f, 40.0f});
  // The cosine of a single-precision pi / 2 is not exactly zero, hence the tolerance.
  EXPECT_NEAR(m[0][0], 0.0f, 1e-6f);
  EXPECT_NEAR(m[0][1], 2.0f, 1e-6f);
  EXPECT_NEAR(m[1][0], -3.0f, 1e-6f);
  EXPECT_NEAR(m[1][1], 0.0f, 1e-6f);
  EXPECT_EQ(m[2], glm::vec4(0, 0, 1, 0));
  EXPECT_EQ(m[3], glm::vec4(50.0f, -10.0f, 0.0f, 1.0f));
  // The point (1, 0) is scaled to (2, 0), rotated to (0, 2), then moved.
  const glm::vec4 moved = m * glm::vec4(1, 0, 0, 1);
  EXPECT_NEAR(moved.x, 50.0f, 1e-5f);
  EXPECT_NEAR(moved.y, -8.0f, 1e-5f);
}

TEST(ApproxNotEqualTest, UsesSinglePrecisionEpsilon) {
  const glm::vec4 base(1.0f, 2.0f, 3.0f, 4.0f);
  EXPECT_FALSE(approxNotEqual(base, base));
  // Floats near 0.5 lie about 6e-8 apart, so adding 1e-8 rounds back to 0.5.
  EXPECT_FALSE(approxNotEqual(glm::vec4(0.5f), glm::vec4(0.5f, 0.5f, 0.5f, 0.5f + 1e-8f)));
  EXPECT_TRUE(approxNotEqual(glm::vec4(0.5f), glm::vec4(0.5f, 0.5f, 0.5f + 1e-6f, 0.5f)));
  // NaN must count as different, although a comparison "greater than epsilon" is false for it.
  EXPECT_TRUE(approxNotEqual(glm::vec4(0.0f), glm::vec4(0.0f, 0.0f, 0.0f, std::nanf(""))));
  EXPECT_TRUE(approxNotEqual(OuterMargin2D{0, 0, 0, 0}, OuterMargin2D{0, 0, 0, 1e-6f}));
  EXPECT_FALSE(approxNotEqual(math::Vec4<float>{1, 2, 3, 4}, math::Vec4<float>{1, 2, 3, 4}));
  EXPECT_TRUE(approxNotEqual(math::Vec4<float>{1e-6f, 0, 0, 0}, math::Vec4<float>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace qor::types
