// A quadratic's segments counted without roots where its bend lies clearly
// within one segment's or two segments' range are those the roots give:
// held on seeded bends across the ranges, at and beside their ends, for
// seeded tolerances.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "engine/gfx/core/path_flatten.h"

namespace qor::gfx {
namespace {

using flatten_walk::quadSegmentsFor;
using flatten_walk::segmentsFor;

int byRoots(double squared, float tolerance) { return segmentsFor(2.0 * std::sqrt(squared), tolerance); }

TEST(PathFlattenTest, QuadSegmentsAreThoseOfTheRoots) {
  std::mt19937 random(20270102);
  std::uniform_real_distribution<float> tolerances(1e-4f, 4.0f);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<float> cases = {0.25f, 0.1f, 0.05f, 1.0f, 1e-3f};
  for (int k = 0; k < 200; ++k) cases.push_back(tolerances(random));
  for (const float tolerance : cases) {
    // The ends of the ranges: 2 len = 8 tolerance and four times that,
    // and the next ones.
    const double t = 8.0 * double(tolerance);
    std::vector<double> bends = {0.0, std::numeric_limits<double>::infinity(), std::nan("")};
    for (const double end : {0.25 * t * t, 4.0 * t * t, 0.25 * 9.0 * t * t}) {
      for (const double step : {1e-16, 1e-12, 1e-9, 1e-6, 1e-3}) {
        bends.push_back(end * (1.0 - step));
        bends.push_back(end * (1.0 + step));
      }
      double below = end, above = end;
      for (int ulp = 0; ulp < 64; ++ulp) {
        bends.push_back(below);
        bends.push_back(above);
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, 2.0 * end);
      }
    }
    for (int k = 0; k < 200; ++k) bends.push_back(unit(random) * 8.0 * t * t);
    for (const double squared : bends) {
      EXPECT_EQ(quadSegmentsFor(squared, tolerance), byRoots(squared, tolerance))
          << "squared " << squared << " tolerance " << tolerance;
    }
  }
}

}  // namespace
}  // namespace qor::gfx
