// Points in Clipper's units are rounded as std::llround rounds them, and
// paths become the rings of their flattened polylines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>

#include "engine/gfx/core/path_flatten.h"
#include "engine/gfx/pathops/clipper_paths.h"

namespace qor::gfx::clipper_paths_test {
namespace {

using clipper_paths::rounded;

// Halves, the doubles next to them, the edges of the fast range and what
// lies beyond it, and seeded numbers of every size the outlines reach.
TEST(ClipperPathsTest, RoundsAsLlroundRounds) {
  const double cases[] = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                          std::nextafter(0.5, 1.0), std::nextafter(-0.5, -1.0), 0x1p52 - 0.5, -(0x1p52 - 0.5),
                          0x1p52, -0x1p52, 0x1p52 + 1.0, 0x1p53 + 2.0, 1.024e15 + 0.5, -1.024e15 - 0.5};
  for (const double v : cases) EXPECT_EQ(rounded(v), std::llround(v)) << v;
  std::mt19937 random(1024);
  std::uniform_real_distribution<double> exponents(-3.0, 15.5);
  std::uniform_int_distribution<int> halves(-4000, 4000);
  for (int i = 0; i < 200000; ++i) {
    const double sign = random() % 2 == 0 ? -1.0 : 1.0;
    const double v = sign * std::pow(10.0, exponents(random));
    EXPECT_EQ(rounded(v), std::llround(v)) << v;
    const double half = halves(random) + 0.5;
    EXPECT_EQ(rounded(half), std::llround(half)) << half;
    // Points of a page in Clipper's units, as toInt scales them.
    const double point = double(float(sign * std::pow(10.0, exponents(random) / 4.0))) * clipper_paths::kScale;
    EXPECT_EQ(rounded(point), std::llround(point)) << point;
  }
}

// The rings of flattenPath's polylines, each point in Clipper's units
// (those of fewer than three points left out): what toClipper made of a
// path before it took the points as the flattening made them.
std::optional<ClipperLib::Paths> ringsOfPolylines(const Path& path, float tolerance) {
  ClipperLib::Paths out;
  for (const Polyline& polyline : flattenPath(path, tolerance)) {
    ClipperLib::Path ring;
    for (const glm::vec2 p : polyline.points) {
      ClipperLib::IntPoint ip;
      if (!clipper_paths::toInt(p, ip)) return std::nullopt;
      ring.push_back(ip);
    }
    if (ring.size() >= 3) out.push_back(ring);
  }
  return out;
}

// Seeded paths of every verb: contours closed and open, closed on their
// start point, drawn on after a close without a move, lone moves, points
// far out and out of range.
TEST(ClipperPathsTest, RingsAreThoseOfTheFlattenedPolylines) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    const float reach = seed % 50 == 0 ? 2e12f : seed % 7 == 0 ? 1e9f : 1.0f;
    const auto point = [&] { return glm::vec2(coordinate(random), coordinate(random)) * reach; };
    Path path;
    path.setFillRule(seed % 2 == 0 ? FillRule::Winding : FillRule::EvenOdd);
    glm::vec2 start{0.0f, 0.0f};
    for (int k = 0; k < 40; ++k) {
      switch (random() % 8) {
        case 0: path.moveTo(start = point()); break;
        case 1: path.lineTo(point()); break;
        case 2: path.quadTo(point(), point()); break;
        case 3: path.conicTo(point(), point(), 0.2f + float(random() % 30) / 10.0f); break;
        case 4: path.cubicTo(point(), point(), point()); break;
        case 5: path.close(); break;
        case 6:
          path.lineTo(start);
          path.close();
          break;
        default: path.lineTo(point()); break;
      }
    }
    const float tolerance = seed % 3 == 0 ? 0.01f : 0.25f;
    const auto rings = clipper_paths::toClipper(path, tolerance);
    const auto expected = ringsOfPolylines(path, tolerance);
    ASSERT_EQ(rings.has_value(), expected.has_value()) << seed;
    if (rings) {
      EXPECT_TRUE(*rings == *expected) << seed;
    }
  }
}

}  // namespace
}  // namespace qor::gfx::clipper_paths_test
