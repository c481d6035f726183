#include "engine/gfx/cairo/oval_coverage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/gfx/cairo/oval_draw.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::gfx {
namespace {

// Premultiplied 32-bit pixels, every one `fill` at first.
struct OvalPixels {
  int width, height;
  std::vector<std::uint32_t> words;
  OvalPixels(int w, int h, std::uint32_t fill = 0) : width(w), height(h), words(std::size_t(w) * h, fill) {}
  std::uint8_t* rows() { return reinterpret_cast<std::uint8_t*>(words.data()); }
  std::size_t rowBytes() const { return std::size_t(width) * 4; }
  std::uint32_t at(int x, int y) const { return words[std::size_t(y) * width + x]; }
  PixelBounds all() const { return {0, 0, width, height}; }
};

// The distance from (px, py) to the outline of the oval with radii a, b
// centred at the origin: the foot point found by iterating on the
// outline's evolute, which converges for every point.
double ovalOutlineDistance(double a, double b, double px, double py) {
  const double x = std::fabs(px), y = std::fabs(py);
  double tx = 0.70710678, ty = 0.70710678;
  for (int i = 0; i < 8; ++i) {
    const double fx = a * tx, fy = b * ty;
    const double ex = (a * a - b * b) * tx * tx * tx / a, ey = (b * b - a * a) * ty * ty * ty / b;
    const double rx = fx - ex, ry = fy - ey, qx = x - ex, qy = y - ey;
    const double r = std::hypot(rx, ry), q = std::hypot(qx, qy);
    tx = std::clamp((qx * r / q + ex) / a, 0.0, 1.0);
    ty = std::clamp((qy * r / q + ey) / b, 0.0, 1.0);
    const double t = std::hypot(tx, ty);
    tx /= t;
    ty /= t;
  }
  return std::hypot(x - a * tx, y - b * ty);
}

// The coverage of pixel (x, y) by the oval (or its ring), from 16 x 16
// samples of the true shape.
double sampledOvalCoverage(const OvalShape& o, int x, int y) {
  int inside = 0;
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < 16; ++i) {
      const double px = x + (i + 0.5) / 16.0 - o.cx, py = y + (j + 0.5) / 16.0 - o.cy;
      const double q = (px * px) / (double(o.rx) * o.rx) + (py * py) / (double(o.ry) * o.ry);
      if (o.halfWidth > 0) {
        // The gap between the outline and its copy scaled by k is at least
        // |k - 1| times the smaller radius: most samples need no foot point.
        const bool near = std::fabs(std::sqrt(q) - 1.0) * std::min(o.rx, o.ry) <= o.halfWidth;
        inside += near && ovalOutlineDistance(o.rx, o.ry, px, py) <= o.halfWidth;
      } else {
        inside += q <= 1.0;
      }
    }
  }
  return inside / 256.0;
}

struct OvalCoverageCase {
  const char* name;
  OvalShape oval;
  int width, height;
};

// The coverage (opaque white over nothing, so alpha is the coverage) next
// to the sampled true coverage: the largest error and the mean error over
// the pixels either touches.
TEST(OvalCoverageTest, CoverageIsTheAreaOfTheTrueShape) {
  const OvalCoverageCase cases[] = {
      {"circle off the pixel grid", {40.3f, 38.7f, 30.25f, 30.25f, 0.0f}, 80, 80},
      {"oval wider than high", {50.5f, 30.0f, 44.0f, 25.5f, 0.0f}, 100, 60},
      {"small oval", {8.2f, 7.6f, 4.5f, 6.0f, 0.0f}, 16, 16},
      {"ring of a circle", {40.0f, 40.5f, 30.0f, 30.0f, 2.0f}, 80, 82},
      {"ring of an oval", {70.0f, 50.0f, 60.0f, 45.0f, 1.5f}, 140, 100},
      {"thin ring", {30.5f, 30.5f, 25.0f, 22.0f, 0.25f}, 62, 62},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ovalCoverageFits(c.oval)) << c.name;
    OvalPixels p(c.width, c.height);
    drawOvalOver(c.oval, p.all(), p.rows(), p.rowBytes(), 0xffffffffu);
    double worst = 0, sum = 0;
    int counted = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const double got = (p.at(x, y) >> 24) / 255.0, want = sampledOvalCoverage(c.oval, x, y);
        if (got == 0 && want == 0) continue;
        worst = std::max(worst, std::fabs(got - want));
        sum += std::fabs(got - want);
        ++counted;
      }
    }
    // The samples' own step is 1/256; a pixel's edge misplaced by a tenth
    // of a pixel would be off by up to 0.1.
    EXPECT_LE(worst, 0.05) << c.name;
    EXPECT_LE(sum / counted, 0.004) << c.name;
  }
}

TEST(OvalCoverageTest, InsideTakesTheColourAndOutsideStaysAsItWas) {
  const std::uint32_t background = 0xff204060u;
  const OvalShape oval{30.0f, 30.0f, 20.0f, 12.0f, 0.0f};
  OvalPixels opaque(60, 60, background);
  drawOvalOver(oval, opaque.all(), opaque.rows(), opaque.rowBytes(), 0xff80c040u);
  EXPECT_EQ(opaque.at(30, 30), 0xff80c040u);
  EXPECT_EQ(opaque.at(47, 30), 0xff80c040u);
  EXPECT_EQ(opaque.at(5, 5), background);
  EXPECT_EQ(opaque.at(30, 44), background);
  // A translucent colour (half-opaque red) goes over the background.
  OvalPixels translucent(60, 60, background);
  drawOvalOver(oval, translucent.all(), translucent.rows(), translucent.rowBytes(), 0x80800000u);
  const std::uint32_t over = translucent.at(30, 30);
  EXPECT_EQ(over >> 24, 255u);
  EXPECT_NEAR(int((over >> 16) & 0xff), 0x80 + 0x20 * 127 / 255, 1);
  EXPECT_NEAR(int((over >> 8) & 0xff), 0x40 * 127 / 255, 1);
  EXPECT_NEAR(int(over & 0xff), 0x60 * 127 / 255, 1);
  EXPECT_EQ(translucent.at(5, 5), background);
}

TEST(OvalCoverageTest, ARingLeavesItsHoleAlone) {
  const std::uint32_t background = 0xff102030u;
  OvalPixels p(60, 60, background);
  drawOvalOver({30.0f, 30.0f, 20.0f, 20.0f, 2.0f}, p.all(), p.rows(), p.rowBytes(), 0xffffffffu);
  EXPECT_EQ(p.at(30, 30), background);
  EXPECT_EQ(p.at(30 + 14, 30), background);
  EXPECT_EQ(p.at(30 + 20, 30), 0xffffffffu);
  EXPECT_EQ(p.at(30, 30 - 20), 0xffffffffu);
  EXPECT_EQ(p.at(30 + 24, 30), background);
}

TEST(OvalCoverageTest, NothingOutsideTheBoundsChanges) {
  const OvalShape oval{30.0f, 30.0f, 25.0f, 25.0f, 0.0f};
  OvalPixels whole(60, 60), clipped(60, 60);
  drawOvalOver(oval, whole.all(), whole.rows(), whole.rowBytes(), 0xffffffffu);
  const PixelBounds bounds{10, 20, 41, 35};
  drawOvalOver(oval, bounds, clipped.rows(), clipped.rowBytes(), 0xffffffffu);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) {
      const bool in = x >= bounds.left && x < bounds.right && y >= bounds.top && y < bounds.bottom;
      ASSERT_EQ(clipped.at(x, y), in ? whole.at(x, y) : 0u) << x << "," << y;
    }
  }
}

TEST(OvalCoverageTest, MaskBytesAreTheCoverage) {
  for (const OvalShape& oval : {OvalShape{21.5f, 19.0f, 15.0f, 11.0f, 0.0f}, OvalShape{21.0f, 20.0f, 16.0f, 14.0f, 1.0f}}) {
    OvalPixels p(44, 40);
    drawOvalOver(oval, p.all(), p.rows(), p.rowBytes(), 0xffffffffu);
    // A mask of part of the pixels, with a row gap.
    const PixelBounds bounds{3, 5, 40, 33};
    const std::size_t stride = 40;
    std::vector<std::uint8_t> mask(stride * 28, 0);
    writeOvalCoverage(oval, bounds, mask.data(), stride);
    for (int y = bounds.top; y < bounds.bottom; ++y) {
      for (int x = bounds.left; x < bounds.right; ++x) {
        ASSERT_EQ(mask[std::size_t(y - bounds.top) * stride + std::size_t(x - bounds.left)], p.at(x, y) >> 24)
            << x << "," << y;
      }
    }
  }
}

TEST(OvalCoverageTest, OnlyOvalsTheEstimateHoldsForFit) {
  const float nan = std::nanf("");
  const struct {
    OvalShape oval;
    bool fits;
  } cases[] = {
      {{0, 0, 50, 50, 2}, true},      // a circle with a stroke
      {{0, 0, 60, 45, 2}, true},      // a slightly flat oval
      {{0, 0, 300, 80, 0}, true},     // a flat oval, filled
      {{0, 0, 20, 90, 2}, false},     // a flat oval's stroke
      {{0, 0, 10, 90, 0.5f}, false},  // flatter still
      {{0, 0, 0.5f, 8, 0}, false},    // under a pixel across
      {{0, 0, 50, 50, 40}, false},    // a ring nearly as wide as the circle
      {{nan, 0, 50, 50, 0}, false},
      {{2e6f, 0, 50, 50, 0}, false},
      {{0, 0, 360, 360, 2}, true},
      {{0, 0, 361, 361, 0}, false},  // where Cairo's own curves would part from it
      {{0, 0, 50, 50, -1}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ovalCoverageFits(c.oval), c.fits) << c.oval.rx << " x " << c.oval.ry << " ring " << c.oval.halfWidth;
  }
}

TEST(OvalCoverageTest, ThePixelWordIsCairos) {
  // Cairo's own fill of a whole-pixel rectangle puts down its word for the
  // colour; ovals must colour their insides the same.
  for (const Color4f color : {Color4f{1, 1, 1, 1}, Color4f{0.5f, 0.25f, 0.125f, 1}, Color4f{0.3f, 0.6f, 0.9f, 0.5f},
                              Color4f{0.999f, 0.001f, 0.5f, 0.2f}, Color4f{0.12345f, 0.5f, 0.87654f, 0.75f}}) {
    auto s = Surface::makeRaster(2, 2);
    s->getCanvas()->drawRect({0, 0, 2, 2}, Paint(color));
    EXPECT_EQ(s->peekPixels().getPremulARGB(1, 1), cairoPixelWord(color)) << color.r << " " << color.a;
  }
}

}  // namespace
}  // namespace qor::gfx
