// Whole numbers as std::round rounds them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "engine/gfx/core/half_away_rounding.h"

namespace qor::gfx {
namespace {

// The same double, bit for bit (a zero keeps its sign).
bool same(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Halves, the doubles next to them, zeros of both signs, the edges of the
// range computed in place and what lies beyond it, and seeded numbers of
// every size that outlines on Cairo's grid and in Clipper's units reach.
TEST(HalfAwayRoundingTest, RoundsAsStdRoundBitForBit) {
  const double cases[] = {0.0, -0.0, 0.3, -0.3, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                          -0.49999999999999994, std::nextafter(0.5, 1.0), std::nextafter(-0.5, -1.0),
                          0x1p52 - 0.5, -(0x1p52 - 0.5), 0x1p52, -0x1p52, 0x1p53 + 2.0, 1e300, -1e300,
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::denorm_min()};
  for (const double v : cases) EXPECT_TRUE(same(roundHalfAway(v), std::round(v))) << v;
  std::mt19937 random(256);
  std::uniform_real_distribution<double> exponents(-4.0, 16.0);
  std::uniform_int_distribution<int> halves(-100000, 100000);
  for (int i = 0; i < 200000; ++i) {
    const double sign = random() % 2 == 0 ? -1.0 : 1.0;
    const double v = sign * std::pow(10.0, exponents(random));
    EXPECT_TRUE(same(roundHalfAway(v), std::round(v))) << v;
    const double half = halves(random) + 0.5;
    EXPECT_TRUE(same(roundHalfAway(half), std::round(half))) << half;
    // A point of a page in 1/256 of a unit, as the held fills place it.
    const double grid = double(float(sign * std::pow(10.0, exponents(random) / 5.0))) * 256.0;
    EXPECT_TRUE(same(roundHalfAway(grid), std::round(grid))) << grid;
  }
}

}  // namespace
}  // namespace qor::gfx
