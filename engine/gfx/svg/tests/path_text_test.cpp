/*
 * Checks a second path writer, which rounds to six significant digits, together with the
 * conversion of conics to quadratics and the recognition of ovals. The conversion is measured on a
 * quarter circle, where the error at a point is simply its distance from the origin less the
 * radius. The oval test follows one flag through changes to a path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gfx/core/conic_quads.h"
#include "engine/gfx/core/path.h"
#include "engine/gfx/svg/path_text.h"

namespace qor::gfx {
namespace {

TEST(SvgPathTextTest, WritesAbsoluteCommandsWithSixSignificantDigits) {
  Path lines;
  lines.moveTo({100.0f, 0.0f});
  lines.lineTo({100.0f, 100.0f});
  lines.close();
  EXPECT_EQ(toSvgPathText(lines), "M100 0L100 100Z");

  Path curves;
  curves.moveTo({0.5f, -1.25f});
  // Six digits turn 1/3 into 0.333333 and 123456.7 into 123457, so this text does not restore the
  // path exactly. A space stays before a minus sign.
  curves.cubicTo({1.0f / 3.0f, 2.0f}, {3.0f, 4.0f}, {123456.7f, 5.0f});
  curves.quadTo({1.0f, 1.0f}, {2.0f, 2.0f});
  curves.moveTo({7.0f, 7.0f});  // a move that ends the path leaves no trace
  EXPECT_EQ(toSvgPathText(curves), "M0.5 -1.25C0.333333 2 3 4 123457 5Q1 1 2 2");
}

TEST(SvgPathTextTest, ConicsBecomeQuadraticsWithinTheTolerance) {
  // A quarter of a circle of radius 100 about the origin.
  const glm::vec2 p0{100.0f, 0.0f};
  const glm::vec2 p1{100.0f, 100.0f};
  const glm::vec2 p2{0.0f, 100.0f};
  const float w = std::sqrt(0.5f);
  // The result is the start point followed by a control point and an end point for each piece, so
  // n pieces take 2n + 1 points and neighbours share an end.
  const std::vector<glm::vec2> quads = conicToQuads(p0, p1, p2, w, 0.25f);
  ASSERT_GT(quads.size(), 3u);              // one quadratic is too far off
  ASSERT_EQ((quads.size() - 1) % 2, 0u);
  const std::size_t pieces = (quads.size() - 1) / 2;
  // Clearing the lowest set bit leaves zero only for a power of two.
  EXPECT_EQ(pieces & (pieces - 1), 0u);     // a power of two
  EXPECT_EQ(quads.back(), p2);
  double worst = 0.0;
  for (std::size_t i = 0; i + 2 < quads.size(); i += 2) {
    for (double t = 0.0; t <= 1.0; t += 0.125) {
      const glm::dvec2 a(quads[i]), b(quads[i + 1]), c(quads[i + 2]);
      const glm::dvec2 q = (1 - t) * (1 - t) * a + 2 * (1 - t) * t * b + t * t * c;
      worst = std::max(worst, std::abs(std::hypot(q.x, q.y) - 100.0));
    }
  }
  EXPECT_LT(worst, 0.25);
  // A conic of weight 1 is a quadratic already.
  EXPECT_EQ(conicToQuads(p0, p1, p2, 1.0f, 0.25f).size(), 3u);
}

TEST(PathOvalTest, OnlyAnOvalAddedToAnEmptyPathIsAnOval) {
  Path oval;
  // The sides are given in reverse, and the bounds must come back sorted.
  oval.addOval({10.0f, 20.0f, 0.0f, 0.0f});
  Rect bounds;
  ASSERT_TRUE(oval.isOval(&bounds));
  EXPECT_EQ(bounds, (Rect{0.0f, 0.0f, 10.0f, 20.0f}));
  // A copy is extended, so that the original is still an oval when reset is tried on it below.
  Path extended = oval;
  extended.lineTo({5.0f, 5.0f});
  EXPECT_FALSE(extended.isOval());
  Path second;
  second.moveTo({0.0f, 0.0f});
  second.addOval({0.0f, 0.0f, 1.0f, 1.0f});
  EXPECT_FALSE(second.isOval());
  Path rect;
  rect.addRect({0.0f, 0.0f, 1.0f, 1.0f});
  EXPECT_FALSE(rect.isOval());
  oval.reset();
  EXPECT_FALSE(oval.isOval());
}

}  // namespace
}  // namespace qor::gfx
