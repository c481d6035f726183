// Points in Clipper's units are rounded as std::llround rounds them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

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

}  // namespace
}  // namespace qor::gfx::clipper_paths_test
