// Corner rounding of outlines that are not one closed polygon: open and
// several contours, quadratic and conic curves, kinks between curves.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/gfx/core/path.h"
#include "engine/gfx/pathops/corners.h"

namespace qor::gfx {
namespace {

void expectRoundedPoint(glm::vec2 actual, glm::vec2 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
}

std::vector<PathVerb> roundedVerbs(const Path& path) { return {path.verbs().begin(), path.verbs().end()}; }

int countRoundedVerbs(const Path& path, PathVerb kind) {
  int n = 0;
  for (const PathVerb v : path.verbs()) n += v == kind ? 1 : 0;
  return n;
}

glm::vec2 roundedCubicPoint(glm::vec2 p0, glm::vec2 p1, glm::vec2 p2, glm::vec2 p3, float t) {
  const float u = 1.0f - t;
  return u * u * u * p0 + 3.0f * u * u * t * p1 + 3.0f * u * t * t * p2 + t * t * t * p3;
}

TEST(CurvedCornerRounding, AnOpenPathKeepsItsFreeEnds) {
  Path path;
  path.moveTo({0, 0});
  path.lineTo({100, 0});
  path.lineTo({100, 100});
  const Path rounded = roundCorners(path, 10.0f);
  ASSERT_EQ(roundedVerbs(rounded), (std::vector<PathVerb>{PathVerb::Move, PathVerb::Line, PathVerb::Cubic, PathVerb::Line}));
  const auto p = rounded.points();
  expectRoundedPoint(p[0], {0, 0});
  expectRoundedPoint(p[1], {90, 0});
  // A quarter circle: handles of 10 × 0.5523 along both edges.
  expectRoundedPoint(p[2], {95.523f, 0}, 0.01f);
  expectRoundedPoint(p[3], {100, 4.477f}, 0.01f);
  expectRoundedPoint(p[4], {100, 10});
  expectRoundedPoint(p[5], {100, 100});
}

TEST(CurvedCornerRounding, ContoursAreRoundedEachOnItsOwnAndALoneMoveIsDropped) {
  Path path;
  for (const float x : {0.0f, 200.0f}) {
    path.moveTo({x, 0});
    path.lineTo({x + 100, 0});
    path.lineTo({x + 100, 100});
    path.close();
  }
  path.moveTo({500, 500});
  path.setFillRule(FillRule::EvenOdd);
  const Path rounded = roundCorners(path, 10.0f);
  EXPECT_EQ(rounded.fillRule(), FillRule::EvenOdd);
  EXPECT_EQ(countRoundedVerbs(rounded, PathVerb::Move), 2);
  EXPECT_EQ(countRoundedVerbs(rounded, PathVerb::Close), 2);
  EXPECT_EQ(countRoundedVerbs(rounded, PathVerb::Cubic), 6);  // three corners each
  const auto p = rounded.points();
  ASSERT_EQ(p.size() % 2, 0u);
  const std::size_t half = p.size() / 2;
  for (std::size_t i = 0; i < half; ++i) expectRoundedPoint(p[half + i], p[i] + glm::vec2{200, 0});
}

TEST(CurvedCornerRounding, CurvesWithoutCornersBecomeCubicsOfTheSameShape) {
  // A quadratic: the cubic of the same shape.
  Path quad;
  quad.moveTo({0, 0});
  quad.quadTo({50, 100}, {100, 0});
  const Path fromQuad = roundCorners(quad, 5.0f);
  ASSERT_EQ(roundedVerbs(fromQuad), (std::vector<PathVerb>{PathVerb::Move, PathVerb::Cubic}));
  expectRoundedPoint(fromQuad.points()[1], {100.0f / 3.0f, 200.0f / 3.0f});
  expectRoundedPoint(fromQuad.points()[2], {200.0f / 3.0f, 200.0f / 3.0f});
  expectRoundedPoint(fromQuad.points()[3], {100, 0});

  // A circle of conic quarters: cubics that stay on it within the
  // subdivision tolerance, nothing rounded.
  Path circle;
  circle.addOval({0, 0, 100, 100});
  const Path fromConics = roundCorners(circle, 5.0f);
  EXPECT_EQ(countRoundedVerbs(fromConics, PathVerb::Move), 1);
  EXPECT_EQ(countRoundedVerbs(fromConics, PathVerb::Close), 1);
  EXPECT_EQ(countRoundedVerbs(fromConics, PathVerb::Line), 0);
  EXPECT_EQ(countRoundedVerbs(fromConics, PathVerb::Conic), 0);
  EXPECT_EQ(countRoundedVerbs(fromConics, PathVerb::Cubic), 16);
  const auto p = fromConics.points();
  for (std::size_t i = 0; i + 3 < p.size(); i += 3) {
    for (const float t : {0.0f, 0.25f, 0.5f, 0.75f}) {
      EXPECT_NEAR(glm::length(roundedCubicPoint(p[i], p[i + 1], p[i + 2], p[i + 3], t) - glm::vec2{50, 50}), 50.0f, 0.25f)
          << i << " at " << t;
    }
  }
}

TEST(CurvedCornerRounding, AGentleKinkBetweenCurvesIsSmoothedAndOneAtALineIsLeft) {
  // Two cubics meeting at a turn of 20 degrees (cosine 0.94).
  const float c = std::cos(0.349066f), s = std::sin(0.349066f);
  Path curves;
  curves.moveTo({0, 0});
  curves.cubicTo({30, 0}, {60, 0}, {100, 0});
  curves.cubicTo({100 + 30 * c, 30 * s}, {160, 30}, {200, 40});
  const Path smoothed = roundCorners(curves, 10.0f);
  ASSERT_EQ(roundedVerbs(smoothed), (std::vector<PathVerb>{PathVerb::Move, PathVerb::Cubic, PathVerb::Cubic}));
  const auto p = smoothed.points();
  // The joint moves into the bend; the free ends stay.
  EXPECT_GT(p[3].y, 0.01f);
  EXPECT_LT(p[3].y, 2.5f);
  expectRoundedPoint(p[0], {0, 0});
  expectRoundedPoint(p[6], {200, 40});
  // The handles turn towards each other: the turn at the joint is smaller.
  const glm::vec2 in = glm::normalize(p[3] - p[2]), out = glm::normalize(p[4] - p[3]);
  EXPECT_GT(glm::dot(in, out), c);

  // The same turn between two lines stays as it is.
  Path lines;
  lines.moveTo({0, 0});
  lines.lineTo({100, 0});
  lines.lineTo({100 + 100 * c, 100 * s});
  const Path kept = roundCorners(lines, 10.0f);
  ASSERT_EQ(roundedVerbs(kept), (std::vector<PathVerb>{PathVerb::Move, PathVerb::Line, PathVerb::Line}));
  expectRoundedPoint(kept.points()[1], {100, 0});
}

TEST(CurvedCornerRounding, ACurveIsCutBackByArcLength) {
  // A line meeting a cubic at a right angle: the line keeps 90 units, the
  // curve loses 10 units of arc length.
  Path path;
  path.moveTo({0, 0});
  path.lineTo({100, 0});
  path.cubicTo({100, 50}, {150, 100}, {200, 100});
  const Path rounded = roundCorners(path, 10.0f);
  ASSERT_EQ(roundedVerbs(rounded), (std::vector<PathVerb>{PathVerb::Move, PathVerb::Line, PathVerb::Cubic, PathVerb::Cubic}));
  const auto p = rounded.points();
  expectRoundedPoint(p[1], {90, 0});
  const glm::vec2 cut = p[4];  // where the bridge meets the shortened curve
  const float chord = glm::length(cut - glm::vec2{100, 0});
  EXPECT_GT(chord, 9.8f);
  EXPECT_LE(chord, 10.001f);
  // The rest of the curve: the original from the cut on, to the old end.
  expectRoundedPoint(p[7], {200, 100});
  // The bridge leaves the line along it and enters the curve along it.
  EXPECT_NEAR(p[2].y, 0.0f, 1e-4f);
  const glm::vec2 enter = glm::normalize(p[4] - p[3]), along = glm::normalize(p[5] - p[4]);
  EXPECT_NEAR(glm::dot(enter, along), 1.0f, 1e-3f);
}

TEST(CurvedCornerRounding, CutsOfASegmentBetweenTwoCornersLeaveTwoPercent) {
  // An open zigzag with a radius far above its 10-unit middle edge.
  Path path;
  path.moveTo({0, 0});
  path.lineTo({10, 0});
  path.lineTo({10, 10});
  path.lineTo({20, 10});
  const Path rounded = roundCorners(path, 100.0f);
  ASSERT_EQ(roundedVerbs(rounded), (std::vector<PathVerb>{PathVerb::Move, PathVerb::Line, PathVerb::Cubic, PathVerb::Line,
                                                      PathVerb::Cubic, PathVerb::Line}));
  const auto p = rounded.points();
  expectRoundedPoint(p[0], {0, 0});
  expectRoundedPoint(p[1], {5, 0});  // the first edge gives half of itself
  expectRoundedPoint(p[4], {10, 4.9f});
  expectRoundedPoint(p[5], {10, 5.1f});
  expectRoundedPoint(p[9], {20, 10});
}

}  // namespace
}  // namespace qor::gfx
