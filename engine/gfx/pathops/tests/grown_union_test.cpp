// The union of many areas grown piece by piece, its outlines left to
// overlap, covers by the nonzero rule what growing their union covers:
// held against offsetUnion on seeded random pages of overlapping shapes
// and of rows of glyphs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <vector>

#include "engine/gfx/pathops/area_islands.h"
#include "engine/gfx/pathops/clipper_paths.h"
#include "engine/gfx/pathops/grown_union.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/pathops/ring_offset.h"
#include "engine/gfx/pathops/strip_union.h"
#include "engine/gfx/pathops/tests/area_measures.h"

namespace qor::gfx::grown_union_test {
namespace {

using testing::area;
using testing::perimeterOf;

std::vector<Path> shapesOf(std::uint32_t seed, int count, float extent, float size) {
  return testing::seededShapes(
      seed, count, extent, size * 0.2f, size, [](std::mt19937& random) { return 3 + int(random() % 6); },
      [](Path& p, float x, float y, float w, float h, PathDirection direction) {
        p.addOval({x, y, x + w, y + h}, direction);
        p.addRect({x + w * 0.3f, y + h * 0.3f, x + w * 0.7f, y + h * 0.7f}, direction);
      });
}

// Rows of letters close to one another as a text's glyphs are: an outer
// contour with one or two small holes (counters that growing closes or
// leaves), in alternating directions as fonts draw them, some touching
// their neighbours; one area for each row.
std::vector<Path> glyphRowsOf(std::uint32_t seed, int rows, int letters) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> gap(-0.5f, 3.0f), width(4.0f, 14.0f), hole(0.15f, 0.4f);
  std::vector<Path> areas;
  for (int r = 0; r < rows; ++r) {
    Path row;
    float x = 10.0f;
    const float y = 10.0f + float(r) * 24.0f;
    for (int k = 0; k < letters; ++k) {
      const float w = width(random);
      const float h = 8.0f + w;
      const PathDirection outer = random() % 2 ? PathDirection::Clockwise : PathDirection::CounterClockwise;
      const PathDirection inner =
          outer == PathDirection::Clockwise ? PathDirection::CounterClockwise : PathDirection::Clockwise;
      if (random() % 3 == 0) {
        row.addRect({x, y, x + w, y + h}, outer);
      } else {
        row.addOval({x, y, x + w, y + h}, outer);
      }
      const float f = hole(random);
      row.addOval({x + w * f, y + h * 0.2f, x + w * (1.0f - f), y + h * 0.45f}, inner);
      if (random() % 2) row.addRect({x + w * 0.35f, y + h * 0.6f, x + w * 0.65f, y + h * 0.8f}, inner);
      x += w + gap(random);
    }
    areas.push_back(std::move(row));
  }
  return areas;
}

void expectAsGrownUnion(const std::vector<Path>& areas, float distance, const char* what) {
  SCOPED_TRACE(::testing::Message() << what << ", distance " << distance);
  const auto grown = grownUnion(areas, 1.0f, distance);
  ASSERT_TRUE(grown.has_value());
  const auto reference = offsetUnion(areas, 1.0f, false, distance);
  ASSERT_TRUE(reference.has_value());
  // What the outlines cover by the nonzero rule.
  const auto covered = simplifyPath(*grown);
  ASSERT_TRUE(covered.has_value());
  const auto apart = pathOp(*covered, *reference, PathOp::Xor);
  ASSERT_TRUE(apart.has_value());
  EXPECT_LE(area(*apart), 0.002 * perimeterOf(*reference) + 0.5);
}

TEST(GrownUnionTest, OverlappingShapesCoverWhatTheirGrownUnionCovers) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    for (const float distance : {0.5f, 4.0f, 11.0f}) expectAsGrownUnion(shapesOf(seed, 120, 600.0f, 90.0f), distance, "shapes");
  }
}

TEST(GrownUnionTest, RowsOfGlyphsCoverWhatTheirGrownUnionCovers) {
  for (const std::uint32_t seed : {5u, 6u, 7u, 8u}) {
    for (const float distance : {1.0f, 4.0f, 9.0f}) expectAsGrownUnion(glyphRowsOf(seed, 6, 40), distance, "glyphs");
  }
}

// The contours of one area go into the union as they are where they cross
// and touch nowhere and nest as their fill rule fills them, and are united
// otherwise: each case's union (and its growth) covers what its fill rule
// fills.
TEST(GrownUnionTest, ContoursAreTakenAsTheyAreOnlyWhereTheyAreSimple) {
  const auto square = [](Path& p, float l, float t, float side, PathDirection direction) {
    p.addRect({l, t, l + side, t + side}, direction);
  };
  const auto cw = PathDirection::Clockwise;
  const auto ccw = PathDirection::CounterClockwise;
  struct Case {
    const char* what;
    std::function<void(Path&)> draw;
    FillRule rule;
    double area;
  };
  const Case cases[] = {
      {"a hole the other way round", [&](Path& p) { square(p, 0, 0, 40, cw); square(p, 10, 10, 20, ccw); },
       FillRule::Winding, 1200.0},
      {"a ring the same way round, filled", [&](Path& p) { square(p, 0, 0, 40, cw); square(p, 10, 10, 20, cw); },
       FillRule::Winding, 1600.0},
      {"a ring the same way round, a hole by the even-odd rule",
       [&](Path& p) { square(p, 0, 0, 40, cw); square(p, 10, 10, 20, cw); }, FillRule::EvenOdd, 1200.0},
      {"an island in a hole",
       [&](Path& p) { square(p, 0, 0, 40, ccw); square(p, 10, 10, 20, cw); square(p, 15, 15, 10, ccw); },
       FillRule::Winding, 1300.0},
      {"two squares that overlap", [&](Path& p) { square(p, 0, 0, 20, cw); square(p, 10, 10, 20, cw); },
       FillRule::Winding, 700.0},
      {"two squares that touch at a corner", [&](Path& p) { square(p, 0, 0, 20, cw); square(p, 20, 20, 20, ccw); },
       FillRule::Winding, 800.0},
      {"a contour that crosses itself",
       [](Path& p) {
         p.moveTo({0, 0});
         p.lineTo({20, 20});
         p.lineTo({20, 0});
         p.lineTo({0, 20});
         p.close();
       },
       FillRule::Winding, 200.0},
      {"a contour that folds back",
       [](Path& p) {
         p.moveTo({0, 0});
         p.lineTo({30, 0});
         p.lineTo({40, 0});
         p.lineTo({30, 0});
         p.lineTo({30, 30});
         p.lineTo({0, 30});
         p.close();
       },
       FillRule::Winding, 900.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Path p;
    c.draw(p);
    p.setFillRule(c.rule);
    const std::vector<Path> areas{p};
    const auto united = offsetUnion(areas, 1.0f, false, 0.0f);
    ASSERT_TRUE(united.has_value());
    EXPECT_NEAR(area(*united), c.area, 1e-3);
    // Simple as it is, each contour is a border of what the rule fills.
    EXPECT_NEAR(area(*simplifyPath(*united)), c.area, 1e-3);
    const auto grown = grownUnion(areas, 1.0f, 2.0f);
    ASSERT_TRUE(grown.has_value());
    const auto reference = offsetUnion(areas, 1.0f, false, 2.0f);
    EXPECT_NEAR(area(*simplifyPath(*grown)), area(*reference), 1e-2);
  }
}

// The outline that the rings make as each is moved is the one of the moved
// rings taken together, point for point: seeded rows of glyphs and pages
// of shapes, grown and shrunk.
TEST(GrownUnionTest, RingsMovedOneByOneMakeTheOutlineOfTheMovedRings) {
  for (const std::uint32_t seed : {11u, 12u, 13u}) {
    for (const std::vector<Path>& areas : {glyphRowsOf(seed, 4, 30), shapesOf(seed, 60, 400.0f, 70.0f)}) {
      for (const Path& area : areas) {
        const auto rings = clipper_paths::toClipper(area, 0.25f);
        ASSERT_TRUE(rings.has_value());
        ClipperLib::Paths simple;
        ClipperLib::SimplifyPolygons(*rings, simple, ClipperLib::pftNonZero);
        for (const double delta : {-300.0, 2048.0, 9000.0}) {
          EXPECT_TRUE(mitredOutline(simple, delta) == clipper_paths::fromClipper(mitredRings(simple, delta)))
              << seed << " " << delta;
        }
      }
    }
  }
}

// A page's worth of areas, whose pieces are made and whose rings are moved
// side by side in runs of areas and of rings, gives the pieces and the
// outline that taking the areas and rings one after another gives, ring
// for ring and point for point: seeded pages of glyph rows and of shapes.
TEST(GrownUnionTest, PiecesAndRingsMadeSideBySideAreThoseMadeOneAfterAnother) {
  for (const std::uint32_t seed : {21u, 22u}) {
    for (const std::vector<Path>& areas : {glyphRowsOf(seed, 80, 80), shapesOf(seed, 3000, 5000.0f, 90.0f)}) {
      std::size_t given = 0;
      for (const Path& one : areas) given += one.points().size();
      // Large enough to be taken in runs of areas and of rings.
      ASSERT_GT(given, 2 * 8192u);
      std::size_t points = 0;
      const auto pieces = area_islands::piecesOf(areas, 0.25f, points);
      ASSERT_TRUE(pieces.has_value());
      std::vector<area_islands::Piece> apart;
      std::size_t apartPoints = 0;
      for (const Path& one : areas) {
        std::size_t n = 0;
        auto own = area_islands::piecesOf(std::span(&one, 1), 0.25f, n);
        ASSERT_TRUE(own.has_value());
        apartPoints += n;
        for (auto& piece : *own) apart.push_back(std::move(piece));
      }
      EXPECT_EQ(points, apartPoints) << seed;
      ASSERT_EQ(pieces->size(), apart.size()) << seed;
      ClipperLib::Paths rings;
      for (std::size_t i = 0; i < apart.size(); ++i) {
        EXPECT_TRUE((*pieces)[i].rings == apart[i].rings) << seed << " " << i;
        rings.insert(rings.end(), apart[i].rings.begin(), apart[i].rings.end());
      }
      std::size_t ringPoints = 0;
      for (const ClipperLib::Path& ring : rings) ringPoints += ring.size();
      ASSERT_GT(ringPoints, 2 * 16384u);
      for (const double delta : {-300.0, 2048.0}) {
        EXPECT_TRUE(mitredOutline(rings, delta) == clipper_paths::fromClipper(mitredRings(rings, delta)))
            << seed << " " << delta;
      }
    }
  }
}

TEST(GrownUnionTest, EdgeInputs) {
  Path square;
  square.addRect({0, 0, 10, 10});
  const std::vector<Path> one{square};
  EXPECT_TRUE(grownUnion({}, 1.0f, 4.0f)->isEmpty());
  EXPECT_NEAR(area(*simplifyPath(*grownUnion(one, 1.0f, 4.0f))), 196.0, 1e-3);
  for (const float distance : {0.0f, -4.0f, std::nanf(""), INFINITY}) {
    EXPECT_FALSE(grownUnion(one, 1.0f, distance).has_value()) << distance;
  }
  Path far;
  far.addRect({0, 0, 2e12f, 10});
  EXPECT_FALSE(grownUnion(std::vector<Path>{far}, 1.0f, 4.0f).has_value());
  // A shape inside a hole of another stays apart from it, and a hole that
  // the growth closes is gone.
  Path holed;
  holed.addRect({0, 0, 100, 100});
  holed.addRect({10, 10, 90, 90}, PathDirection::CounterClockwise);
  Path inside;
  inside.addRect({40, 40, 60, 60});
  Path small;
  small.addRect({200, 0, 260, 60});
  small.addRect({228, 28, 232, 32}, PathDirection::CounterClockwise);
  const std::vector<Path> nested{holed, inside, small};
  const auto grown = simplifyPath(*grownUnion(nested, 1.0f, 8.0f));
  EXPECT_NEAR(area(*grown), 108.0 * 108.0 - 72.0 * 72.0 + 28.0 * 28.0 + 68.0 * 68.0, 1.0);
}

}  // namespace
}  // namespace qor::gfx::grown_union_test
