// The union of many areas grown or shrunk strip by strip is the area that
// uniting them in one pass and growing or shrinking that union gives: held
// against each other on seeded random pages of overlapping shapes and of
// rows of small ones (glyphs), enough of them to be cut into strips, and
// on a few areas, which are worked out in one piece.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/gfx/core/path_flatten.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/pathops/region_offset.h"
#include "engine/gfx/pathops/strip_union.h"
#include "engine/gfx/pathops/tests/area_measures.h"

namespace qor::gfx::strip_union_test {
namespace {

using testing::area;
using testing::perimeterOf;

// Shapes of a seed over a page of `extent`: rectangles, ellipses and stars
// with sharp tips, of `size` at most, some with a hole by the even-odd
// rule, some turned the other way round.
std::vector<Path> shapesOf(std::uint32_t seed, int count, float extent, float size) {
  return testing::seededShapes(
      seed, count, extent, size * 0.2f, size, [](std::mt19937&) { return 5; },
      [](Path& p, float x, float y, float w, float h, PathDirection direction) {
        p.addOval({x, y, x + w, y + h}, direction);
        p.addRect({x + w * 0.3f, y + h * 0.3f, x + w * 0.7f, y + h * 0.7f}, direction);
      });
}

// Rows of small letters apart from one another, each an outer contour
// with a hole, as a text's glyphs are: one area for each row.
std::vector<Path> rowsOf(std::uint32_t seed, int rows, int letters) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> gap(1.0f, 6.0f), width(6.0f, 14.0f);
  std::vector<Path> areas;
  for (int r = 0; r < rows; ++r) {
    Path row;
    float x = 10.0f;
    const float y = 10.0f + float(r) * 30.0f;
    for (int k = 0; k < letters; ++k) {
      const float w = width(random);
      row.addOval({x, y, x + w, y + 20.0f});
      row.addOval({x + w * 0.3f, y + 6.0f, x + w * 0.7f, y + 14.0f}, PathDirection::CounterClockwise);
      x += w + gap(random);
    }
    areas.push_back(std::move(row));
  }
  return areas;
}

// `pointsPerStrip` small enough that the test's pages are cut into strips.
void expectAsInOnePass(const std::vector<Path>& areas, const char* what, std::size_t pointsPerStrip) {
  const auto united = unionOf(areas);
  ASSERT_TRUE(united.has_value()) << what;
  for (const bool round : {false, true}) {
    for (const float distance : {0.0f, 8.0f, -7.0f}) {
      SCOPED_TRACE(::testing::Message() << what << ", round " << round << ", distance " << distance);
      const auto strips = offsetUnion(areas, 1.0f, round, distance, pointsPerStrip);
      ASSERT_TRUE(strips.has_value());
      const Path reference = distance == 0.0f ? *united : offsetRegion(*united, round, distance);
      const auto apart = pathOp(*strips, reference, PathOp::Xor);
      ASSERT_TRUE(apart.has_value());
      // Within the flattening of curves and arcs along the outline.
      EXPECT_LE(area(*apart), 0.005 * perimeterOf(reference) + 1.0);
      // The strips' parts do not overlap: their area is that of their union.
      const auto simple = simplifyPath(*strips);
      ASSERT_TRUE(simple.has_value());
      EXPECT_NEAR(area(*strips), area(*simple), 1.0 + 1e-6 * area(*simple));
    }
  }
}

TEST(StripUnionTest, ManyOverlappingShapesAsInOnePass) {
  for (const std::uint32_t seed : {1u, 2u}) {
    expectAsInOnePass(shapesOf(seed, 160, 800.0f, 120.0f), "overlapping shapes", 1024);
  }
}

TEST(StripUnionTest, RowsOfGlyphsAsInOnePass) {
  for (const std::uint32_t seed : {7u, 8u}) expectAsInOnePass(rowsOf(seed, 8, 30), "rows of glyphs", 512);
}

TEST(StripUnionTest, AFewAreasAsInOnePass) {
  for (std::uint32_t seed = 11; seed <= 18; ++seed) {
    expectAsInOnePass(shapesOf(seed, 8, 200.0f, 80.0f), "a few", kPointsPerStrip);
  }
}

TEST(StripUnionTest, EdgeInputs) {
  EXPECT_TRUE(offsetUnion({}, 1.0f, false, 4.0f)->isEmpty());
  Path square;
  square.addRect({0, 0, 10, 10});
  const std::vector<Path> one{square};
  EXPECT_NEAR(area(*offsetUnion(one, 1.0f, false, 4.0f)), 196.0, 1e-3);
  EXPECT_NEAR(area(*offsetUnion(one, 1.0f, false, std::nanf(""))), 100.0, 1e-3);
  EXPECT_TRUE(offsetUnion(one, 1.0f, false, -20.0f)->isEmpty());
  Path far;
  far.addRect({0, 0, 2e12f, 10});
  EXPECT_FALSE(offsetUnion(std::vector<Path>{far}, 1.0f, false, 4.0f).has_value());
}

}  // namespace
}  // namespace qor::gfx::strip_union_test
