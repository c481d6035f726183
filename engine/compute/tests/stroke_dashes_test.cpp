// The dashes of a stroke against lists worked out by hand: fitted to closed
// contours (whole periods, the dash at the start closing onto the last
// gap), left out on contours shorter than half a period, dots spaced, open
// contours dashed as the list says; and the hit region built from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "engine/compute/stroke_dashes.h"
#include "engine/compute/stroke_paint.h"
#include "engine/gfx/pathops/contour_measure.h"

namespace qor::compute {
namespace {

// One dash: its start and end points and its length along the way.
struct Piece {
  glm::vec2 start, end;
  float length;
};

std::vector<Piece> piecesOf(const gfx::Path& dashed) {
  std::vector<Piece> out;
  gfx::ContourMeasureIter it(dashed, false);
  while (auto m = it.next()) {
    glm::vec2 start, end, tangent;
    m->getPosTan(0.0f, &start, &tangent);
    m->getPosTan(m->length(), &end, &tangent);
    out.push_back({start, end, m->length()});
  }
  return out;
}

gfx::Path circleOfCircumference(float circumference) {
  const float d = circumference / std::numbers::pi_v<float>;
  gfx::Path path;
  path.addOval({0.0f, 0.0f, d, d});
  return path;
}

gfx::Path dashed(const gfx::Path& path, std::vector<float> intervals, float width = 2.0f, bool forceFit = false) {
  const auto effect = StrokeDashEffect::make(intervals, 0.0f, width, forceFit);
  EXPECT_NE(effect, nullptr);
  std::optional<gfx::Path> out = effect ? effect->filterPath(path, 1.0f) : std::nullopt;
  EXPECT_TRUE(out.has_value());
  return out.value_or(gfx::Path());
}

// A circle of 201 with [40, 40]: 2.51 periods, so three, each of 67: three
// dashes of 33.5 starting a third of the way round from each other, the one
// at the start put down last. Half the circle is inked, and no dash is cut
// short where the circle closes.
TEST(StrokeDashesTest, AClosedContourTakesWholePeriods) {
  const gfx::Path circle = circleOfCircumference(201.0f);
  const float length = gfx::ContourMeasureIter(circle, false).next()->length();
  ASSERT_NEAR(length, 201.0f, 0.05f);
  const std::vector<Piece> pieces = piecesOf(dashed(circle, {40.0f, 40.0f}));
  ASSERT_EQ(pieces.size(), 3u);
  auto at = [&](float distance) {
    glm::vec2 p, tangent;
    gfx::ContourMeasureIter(circle, false).next()->getPosTan(distance, &p, &tangent);
    return p;
  };
  const float starts[] = {length / 3.0f, 2.0f * length / 3.0f, 0.0f};
  float inked = 0.0f;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(pieces[i].length, length / 6.0f, 0.01f);
    EXPECT_NEAR(glm::length(pieces[i].start - at(starts[i])), 0.0f, 0.01f);
    EXPECT_NEAR(glm::length(pieces[i].end - at(starts[i] + length / 6.0f)), 0.0f, 0.01f);
    inked += pieces[i].length;
  }
  EXPECT_NEAR(inked / length, 0.5f, 1e-4f);
}

TEST(StrokeDashesTest, TheFittedListHasWholePeriods) {
  struct Case {
    std::vector<float> intervals;
    double length;
    std::optional<std::vector<float>> fitted;
  };
  const Case cases[] = {
      {{40, 40}, 201.0, std::vector<float>{33.5f, 33.5f}},           // 2.51 periods: 3
      {{40, 40}, 100.0, std::vector<float>{50.0f, 50.0f}},           // 1.25: 1
      {{40, 40}, 40.0, std::vector<float>{20.0f, 20.0f}},            // half a period: 1
      {{40, 40}, 39.9, std::nullopt},                                // less: none
      {{150, 150}, 126.0, std::nullopt},                             // a circle of 126
      {{170, 170}, 160.0, std::nullopt},                             // a 50 x 30 rectangle
      {{10, 5, 0, 5}, 50.0, std::vector<float>{8.33333f, 4.16667f, 0.0f, 4.16667f}},  // 2.5: 3
      {{0, 8}, 20.0, std::vector<float>{0.0f, 8.0f}},                // dots stay
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::optional<std::vector<float>> fitted = fittedIntervals(c.intervals, c.length);
    ASSERT_EQ(fitted.has_value(), c.fitted.has_value());
    if (!fitted) continue;
    ASSERT_EQ(fitted->size(), c.fitted->size());
    for (std::size_t i = 0; i < fitted->size(); ++i) EXPECT_NEAR((*fitted)[i], (*c.fitted)[i], 1e-4f) << i;
  }
}

// A circle of 126 with [150, 150] and a 50 x 30 rectangle with [170, 170]
// are shorter than half a period: no dash, so nothing to draw or hit. The
// same list on an open line as long dashes it as it is.
TEST(StrokeDashesTest, AContourShorterThanHalfAPeriodIsLeftOut) {
  gfx::Path rect;
  rect.addRect({0.0f, 0.0f, 50.0f, 30.0f});
  EXPECT_TRUE(dashed(circleOfCircumference(126.0f), {150.0f, 150.0f}).isEmpty());
  EXPECT_TRUE(dashed(rect, {170.0f, 170.0f}).isEmpty());
  gfx::Path line;
  line.moveTo({0.0f, 0.0f});
  line.lineTo({160.0f, 0.0f});
  const std::vector<Piece> open = piecesOf(dashed(line, {170.0f, 170.0f}));
  ASSERT_EQ(open.size(), 1u);
  EXPECT_NEAR(open[0].length, 160.0f, 1e-3f);
  // Forced, an open contour is fitted too.
  EXPECT_TRUE(dashed(line, {170.0f, 170.0f}, 2.0f, true).isEmpty());

  types::Stroke stroke;
  stroke.enabled = true;
  stroke.width = 4.0f;
  stroke.style = types::StrokeStyle::Dashed;
  stroke.dashArray = {170.0f, 170.0f};
  const std::optional<gfx::Path> region = strokeFillPath(stroke, rect, 4.0f, 1000.0);
  EXPECT_FALSE(region && region->contains({25.0f, 0.5f})) << "the hit region has no stroke";
}

// Dots of [0, 3, 0, 20] round a 46 x 46 square at width 4 (dots kept 4.4
// apart): at 3, 23, 26, 46, ... 161, 164 and last the one at the start.
// Each dot 3 after another goes, and the one at the start, 3 from the
// first kept, goes too: eight dots, 23 apart.
TEST(StrokeDashesTest, DotsKeepTheirSpacingRoundAClosedContour) {
  gfx::Path square;
  square.addRect({0.0f, 0.0f, 46.0f, 46.0f});
  const gfx::Path dots = dashed(square, {0.0f, 3.0f, 0.0f, 20.0f}, 4.0f);
  std::vector<glm::vec2> at;
  const auto points = dots.points();
  const auto verbs = dots.verbs();
  std::size_t next = 0;
  for (const gfx::PathVerb verb : verbs) {
    if (verb == gfx::PathVerb::Move) at.push_back(points[next]);
    if (verb != gfx::PathVerb::Close) ++next;
  }
  const std::vector<glm::vec2> expected = {{3, 0},  {23, 0},  {46, 0},  {46, 23},
                                           {46, 46}, {23, 46}, {0, 46}, {0, 23}};
  ASSERT_EQ(at.size(), expected.size());
  for (std::size_t i = 0; i < at.size(); ++i) {
    EXPECT_NEAR(glm::length(at[i] - expected[i]), 0.0f, 1e-3f) << i;
  }
  // Each dot keeps its contour's direction, for a square cap to stand
  // along: a move and a step along the square's side.
  next = 0;
  for (std::size_t k = 0; k < verbs.size(); ++k) {
    if (verbs[k] == gfx::PathVerb::Move) {
      ASSERT_TRUE(k + 1 < verbs.size() && verbs[k + 1] == gfx::PathVerb::Line);
      const glm::vec2 step = points[next + 1] - points[next];
      EXPECT_GT(glm::length(step), 0.0f);
      EXPECT_LT(std::min(std::abs(step.x), std::abs(step.y)), 1e-6f) << "along a side";
    }
    if (verbs[k] != gfx::PathVerb::Close) ++next;
  }
}

}  // namespace
}  // namespace qor::compute
