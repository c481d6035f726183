// An area grown or shrunk in one pass over its contours is the area that
// offsetPath gives through the union with its stroke, and the union of many
// areas at once the union of them one by one: both held against the other
// way on seeded random areas (the seeds that failed once kept as cases).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/gfx/core/path_flatten.h"
#include "engine/gfx/pathops/ops.h"
#include "engine/gfx/pathops/region_offset.h"
#include "engine/gfx/pathops/tests/area_measures.h"

namespace qor::gfx::region_offset_test {
namespace {

using testing::area;
using testing::perimeterOf;

// The area where two results differ.
double apart(const Path& a, const Path& b) {
  const auto x = pathOp(a, b, PathOp::Xor);
  EXPECT_TRUE(x.has_value());
  return x ? area(*x) : 1e9;
}

// Shapes of a seed: rectangles, ellipses, stars (sharp corners beyond the
// miter limit) and polygons with holes by the even-odd rule, some turned
// the other way round, some overlapping.
std::vector<Path> shapesOf(std::uint32_t seed) {
  return testing::seededShapes(
      seed, 8, 200.0f, 4.0f, 80.0f, [](std::mt19937& random) { return 3 + int(random() % 5); },
      [](Path& p, float x, float y, float w, float h, PathDirection direction) {
        p.addRect({x, y, x + w, y + h}, direction);
        p.addRect({x + w * 0.25f, y + h * 0.25f, x + w * 0.75f, y + h * 0.75f}, direction);
      });
}

// What lies in `a` and not in `b`.
double outside(const Path& a, const Path& b) {
  const auto d = pathOp(a, b, PathOp::Difference);
  EXPECT_TRUE(d.has_value());
  return d ? area(*d) : 1e9;
}

// With round joins the two ways give one area. With mitred ones the
// stroke's miters also reach out of the area's thin parts where they turn
// inside it (and in from its tips into its other parts when it shrinks),
// which the moved contours do not: grown, the area lies within the one
// grown through the stroke; shrunk, it holds the one shrunk through it.
TEST(RegionOffsetTest, AnAreaGrowsAndShrinksAsThroughItsStroke) {
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    const auto region = unionOf(shapesOf(seed));
    ASSERT_TRUE(region.has_value()) << seed;
    for (const float distance : {8.0f, 1.5f, -3.0f, -12.0f}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", distance " << distance);
      const Path round = offsetRegion(*region, true, distance);
      const Path roundReference = offsetPath(*region, true, distance);
      // Within the flattening of the two ways' arcs along the outline: a
      // hundredth of a unit on average.
      const double slack = 0.01 * perimeterOf(roundReference) + 0.5;
      EXPECT_LE(apart(round, roundReference), slack);
      const Path mitred = offsetRegion(*region, false, distance);
      const Path mitredReference = offsetPath(*region, false, distance);
      EXPECT_LE(distance > 0 ? outside(mitred, mitredReference) : outside(mitredReference, mitred), slack);
    }
  }
}

// A convex polygon alone (a triangle's tips sharper than the miter limit
// among them, bevelled) or a frame around a hole: no miter of its stroke
// reaches another part of it, so the two ways give one area with mitred
// joins too.
TEST(RegionOffsetTest, ConvexAreasAndFramesGrowAndShrinkAsThroughTheirStroke) {
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Path shape;
    if (seed % 4 == 0) {
      const float w = 60 + 60 * unit(random), h = 60 + 60 * unit(random);
      shape.addRect({0, 0, w, h});
      shape.addRect({25, 25, w - 25, h - 25}, PathDirection::CounterClockwise);
    } else {
      const int corners = 3 + int(random() % 6);
      std::vector<float> angles;
      for (int k = 0; k < corners; ++k) angles.push_back(6.2831853f * unit(random));
      std::sort(angles.begin(), angles.end());
      for (int k = 0; k < corners; ++k) {
        const glm::vec2 q{100 + 80 * std::cos(angles[k]), 100 + 50 * std::sin(angles[k])};
        if (k == 0) shape.moveTo(q); else shape.lineTo(q);
      }
      shape.close();
    }
    for (const float distance : {10.0f, 2.0f, -4.0f}) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", distance " << distance);
      const Path mitred = offsetRegion(shape, false, distance);
      const Path reference = offsetPath(shape, false, distance);
      EXPECT_LE(apart(mitred, reference), 0.01 * perimeterOf(reference) + 0.5);
    }
  }
}

TEST(RegionOffsetTest, EdgeDistancesAndInputs) {
  Path square;
  square.addRect({0, 0, 10, 10});
  square.setFillRule(FillRule::EvenOdd);
  EXPECT_EQ(offsetRegion(square, false, 0.0f), square);
  EXPECT_NEAR(area(offsetRegion(square, false, std::nanf(""))), 100.0, 1e-3);
  EXPECT_EQ(offsetRegion(square, false, 4.0f).bounds(), (Rect{-2, -2, 12, 12}));
  EXPECT_NEAR(area(offsetRegion(square, false, 4.0f)), 196.0, 1e-3);
  EXPECT_EQ(offsetRegion(square, false, -4.0f).bounds(), (Rect{2, 2, 8, 8}));
  // Shrunk away entirely.
  EXPECT_TRUE(offsetRegion(square, false, -30.0f).isEmpty());
  Path broken;
  broken.moveTo({0, 0});
  broken.lineTo({INFINITY, 0});
  broken.lineTo({0, 5});
  broken.close();
  EXPECT_TRUE(offsetRegion(broken, false, 4.0f).isEmpty());
}

TEST(RegionOffsetTest, TheUnionOfManyAreasIsTheirUnionOneByOne) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    const std::vector<Path> shapes = shapesOf(seed);
    Path oneByOne;
    for (const Path& shape : shapes) {
      auto united = oneByOne.isEmpty() ? simplifyPath(shape) : pathOp(oneByOne, shape, PathOp::Union);
      ASSERT_TRUE(united.has_value());
      oneByOne = std::move(*united);
    }
    const auto atOnce = unionOf(shapes);
    ASSERT_TRUE(atOnce.has_value());
    EXPECT_LE(apart(*atOnce, oneByOne), 0.5) << "seed " << seed;
    EXPECT_NEAR(area(*atOnce), area(oneByOne), 0.5) << "seed " << seed;
  }
}

}  // namespace
}  // namespace qor::gfx::region_offset_test
