// The effect blur of a wide sigma over a reduced copy of the picture, held
// to the blur of every pixel: seeded random pictures (blocks of colour with
// sharp edges, noise and transparent holes), parts of pictures up to 30,000
// pixels across and sigmas from where the reduction starts to past the
// picture's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gfx/effects/blur.h"
#include "engine/gfx/effects/reduced_picture.h"
#include "engine/gfx/effects/tests/seeded_random.h"

namespace qor::gfx {
namespace {

// Blocks of `cell` pixels (aligned to the picture) of random colours, one in
// five transparent, with noise over them.
EffectImage randomPart(Random& random, const FilterRect& window, glm::ivec2 extent) {
  EffectImage image = EffectImage::part(window, extent);
  const int cell = intIn(random, 2, 120);
  const std::uint32_t salt = std::uint32_t(intIn(random, 0, 1 << 30));
  auto hash = [salt](std::uint32_t v) {
    v ^= salt;
    v *= 0x9E3779B1u;
    v ^= v >> 15;
    v *= 0x85EBCA77u;
    return float(v >> 8) / float(1 << 24);
  };
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t key = std::uint32_t((window.x0 + x) / cell) * 92821u + std::uint32_t((window.y0 + y) / cell);
      const float a = hash(key * 4 + 3) < 0.2f ? 0.0f : 0.3f + 0.7f * hash(key * 4 + 2);
      const float noise = uniformIn(random, -0.1f, 0.1f);
      image.at(x, y) = Color4f{std::clamp(hash(key * 4) + noise, 0.0f, 1.0f), hash(key * 4 + 1), hash(key * 4 + 5), a}
                           .premul();
    }
  }
  return image;
}

// The largest difference of a premultiplied channel between the two, in
// levels of 255, over the pixels of `a` whose reads by either working lie
// within what it holds (or run off the picture, where both mirror it).
float worstLevels(const EffectImage& a, const EffectImage& b, float sigmaX, float sigmaY) {
  const FilterRect held = a.bounds(), picture{0, 0, a.extent.x, a.extent.y};
  float worst = 0.0f;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const FilterRect pixel{a.origin.x + x, a.origin.y + y, a.origin.x + x + 1, a.origin.y + y + 1};
      const FilterRect reads = intersect(unite(effectBlurInputFor(sigmaX, sigmaY, a.extent, pixel),
                                               blurInputFor(sigmaX, sigmaY, a.extent, pixel)),
                                         picture);
      if (intersect(reads, held).width() != reads.width() || intersect(reads, held).height() != reads.height()) continue;
      const Color4f p = a.at(x, y), q = b.at(x, y);
      const float d = std::max({std::fabs(p.r - q.r), std::fabs(p.g - q.g), std::fabs(p.b - q.b), std::fabs(p.a - q.a)});
      worst = std::max(worst, d);
    }
  }
  return worst * 255.0f;
}

// Within 2 levels of 255: the cells keep the sigma over them at 24 or
// more, so that a cell is an eighth of a sigma or less, over which a blur
// moves a colour by about a level at most (a sharp edge of 255 levels
// blurred by sigma s slopes by 255 / (2.5 s) a pixel); the cells at the
// picture's ends overhang it by half a cell at most, which moves its
// mirror by as much (measured 0.74 at worst over 200 seeds).
TEST(EffectBlurTest, AWideBlurOverReducedCellsLiesWithinTwoLevelsOfTheBlurOfEveryPixel) {
  int reduced = 0;
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    Random random(seed);
    // Now and then the whole of a long thin picture, whose ends the blur
    // mirrors; else a part of a large one, at its edge one time in four.
    const bool whole = seed % 5 == 0;
    const glm::ivec2 extent = whole ? glm::ivec2{intIn(random, 1024, 1200), intIn(random, 584, 700)}
                                    : glm::ivec2{intIn(random, 1024, 30000), intIn(random, 600, 20000)};
    const int w = whole ? extent.x : intIn(random, 200, 700), h = whole ? extent.y : intIn(random, 200, 700);
    const bool atEdge = seed % 4 == 0;
    const int x0 = atEdge ? 0 : intIn(random, 0, extent.x - std::min(w, extent.x));
    const int y0 = atEdge ? extent.y - std::min(h, extent.y) : intIn(random, 0, extent.y - std::min(h, extent.y));
    const FilterRect window{x0, y0, std::min(x0 + w, extent.x), std::min(y0 + h, extent.y)};
    const EffectImage image = randomPart(random, window, extent);
    // Up to an eighth of the picture's smaller side, beyond which it blurs
    // every pixel.
    const float most = std::min(420.0f, float(std::min(extent.x, extent.y)) / kReducedBlurSigmasAcross);
    const float sigmaX = uniformIn(random, kReducedBlurFrom, most);
    const float sigmaY = seed % 3 == 0 ? sigmaX : uniformIn(random, kReducedBlurFrom, most);
    const std::string what = "seed " + std::to_string(seed) + ": part " + std::to_string(window.x0) + ", " +
                             std::to_string(window.y0) + " of " + std::to_string(window.width()) + " x " +
                             std::to_string(window.height()) + " of " + std::to_string(extent.x) + " x " +
                             std::to_string(extent.y) + ", sigmas " + std::to_string(sigmaX) + ", " +
                             std::to_string(sigmaY);
    reduced += reducedBlurCell(sigmaX, sigmaY, extent) > 1;
    const EffectImage cells = blurEffectImage(image, sigmaX, sigmaY);
    const EffectImage exact = blurEffectImage(image, sigmaX, sigmaY, BlurWork::exact);
    EXPECT_LE(worstLevels(cells, exact, sigmaX, sigmaY), 2.0f) << what;
  }
  EXPECT_EQ(reduced, 60);
}

// The reduction starts where it says and no sooner: a sigma below it, one
// axis left alone, or a small picture blur every pixel as before.
TEST(EffectBlurTest, ANarrowBlurOrASmallPictureBlursEveryPixel) {
  EXPECT_EQ(reducedBlurCell(kReducedBlurFrom - 0.01f, 400.0f, {20000, 20000}), 1);
  EXPECT_EQ(reducedBlurCell(400.0f, 0.4f, {20000, 20000}), 1);
  EXPECT_EQ(reducedBlurCell(400.0f, std::nanf(""), {20000, 20000}), 1);
  EXPECT_EQ(reducedBlurCell(400.0f, 400.0f, {kReducedBlurPicture - 1, 900}), 1);
  EXPECT_EQ(reducedBlurCell(kReducedBlurFrom, kReducedBlurFrom, {kReducedBlurPicture, 576}), 3);
  // A picture less than eight sigmas across.
  EXPECT_EQ(reducedBlurCell(400.0f, 100.0f, {20000, 3199}), 1);
  EXPECT_EQ(reducedBlurCell(192.0f, 200.0f, {16000, 9600}), 8);
  const FilterRect needed{8000, 4800, 8160, 4928};
  EXPECT_EQ(effectBlurInputFor(20.0f, 20.0f, {16000, 9600}, needed).x0,
            blurInputFor(20.0f, 20.0f, {16000, 9600}, needed).x0);
  // A glow on a block of 20,000 units drawn 0.8 pixels a unit reads some
  // 580 pixels round what it writes, as the blur of every pixel does.
  const FilterRect reads = effectBlurInputFor(192.0f, 192.0f, {16000, 9600}, needed);
  EXPECT_NEAR(needed.x0 - reads.x0, blurReach(192.0f, 16000), 2 * 8);
}

// The cells of `grid` over `cells` as a drawing at 1 / cell of the
// picture's resolution makes them: the mean of each cell's pixels with
// transparency off the picture, from `image`, which holds them.
EffectImage drawnCells(const EffectImage& image, const CellGrid& grid, const FilterRect& cells) {
  EffectImage drawn = EffectImage::part(cells, grid.extentInCells(image.extent));
  const FilterRect held = image.bounds();
  for (int j = 0; j < drawn.height; ++j) {
    for (int i = 0; i < drawn.width; ++i) {
      double sum[4] = {0, 0, 0, 0};
      for (int dy = 0; dy < grid.cell; ++dy) {
        const int y = (cells.y0 + j) * grid.cell - grid.offset.y + dy;
        for (int dx = 0; dx < grid.cell; ++dx) {
          const int x = (cells.x0 + i) * grid.cell - grid.offset.x + dx;
          if (x < 0 || y < 0 || x >= image.extent.x || y >= image.extent.y) continue;
          EXPECT_TRUE(x >= held.x0 && x < held.x1 && y >= held.y0 && y < held.y1);
          const Color4f c = image.at(x - held.x0, y - held.y0);
          sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, sum[3] += c.a;
        }
      }
      const double n = double(grid.cell) * double(grid.cell);
      drawn.at(i, j) = {float(sum[0] / n), float(sum[1] / n), float(sum[2] / n), float(sum[3] / n)};
    }
  }
  return drawn;
}

// A wide blur given the cells of the area it reads beside a part that holds
// only the pixels it writes: with the cells of the picture's pixels it
// writes what the blur of a part holding all it reads writes; with cells
// drawn at the cells' resolution (a cell off the picture scaled by the
// share of it on the picture), within two levels of the blur of every
// pixel, at the picture's edges too.
TEST(EffectBlurTest, AWideBlurOverCellsGivenBesideThePixelsItWritesBlursAsOverThePixels) {
  for (std::uint32_t seed = 1; seed <= 24; ++seed) {
    Random random(seed);
    const glm::ivec2 extent{intIn(random, 1024, 6000), intIn(random, 700, 4000)};
    const float most = std::min(300.0f, float(std::min(extent.x, extent.y)) / kReducedBlurSigmasAcross);
    const float sigma = uniformIn(random, kReducedBlurFrom, most);
    const int w = intIn(random, 10, 200), h = intIn(random, 10, 200);
    // At a corner of the picture one time in three.
    const bool atEdge = seed % 3 == 0;
    const int x0 = atEdge ? 0 : intIn(random, 0, extent.x - w), y0 = atEdge ? extent.y - h : intIn(random, 0, extent.y - h);
    const FilterRect needed{x0, y0, x0 + w, y0 + h}, picture{0, 0, extent.x, extent.y};
    const FilterRect window = intersect(
        unite(effectBlurInputFor(sigma, sigma, extent, needed), blurInputFor(sigma, sigma, extent, needed)), picture);
    const EffectImage image = randomPart(random, window, extent);
    const int cell = reducedBlurCell(sigma, sigma, extent);
    ASSERT_GT(cell, 1) << "seed " << seed;
    const CellGrid grid(cell, extent);
    const FilterRect cells = reducedBlurCellsFor(sigma, sigma, extent, needed);
    EffectImage written = EffectImage::part(needed, extent);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) written.at(x, y) = image.at(x0 - window.x0 + x, y0 - window.y0 + y);
    }
    ReducedPicture fromPixels{cell, extent, reducedToCells(image, grid)};
    EffectImage& all = fromPixels.cells;
    EffectImage given = EffectImage::part(cells, all.extent);
    for (int j = 0; j < given.height; ++j) {
      for (int i = 0; i < given.width; ++i) given.at(i, j) = all.at(cells.x0 - all.origin.x + i, cells.y0 - all.origin.y + j);
    }
    fromPixels.cells = given;
    ReducedPicture drawn{cell, extent, drawnCells(image, grid, cells)};
    fillCellsOffThePicture(drawn);
    const EffectImage whole = blurEffectImage(image, sigma, sigma);
    const EffectImage exact = blurEffectImage(image, sigma, sigma, BlurWork::exact);
    const EffectImage overGiven = blurEffectImage(written, sigma, sigma, BlurWork::reducedWhereWide, &fromPixels);
    const EffectImage overDrawn = blurEffectImage(written, sigma, sigma, BlurWork::reducedWhereWide, &drawn);
    float apart = 0.0f, fromExact = 0.0f;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const Color4f a = whole.at(x0 - window.x0 + x, y0 - window.y0 + y), b = overGiven.at(x, y);
        const Color4f e = exact.at(x0 - window.x0 + x, y0 - window.y0 + y), d = overDrawn.at(x, y);
        apart = std::max({apart, std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b), std::fabs(a.a - b.a)});
        fromExact = std::max({fromExact, std::fabs(e.r - d.r), std::fabs(e.g - d.g), std::fabs(e.b - d.b),
                              std::fabs(e.a - d.a)});
      }
    }
    const std::string what = "seed " + std::to_string(seed) + ": " + std::to_string(w) + " x " + std::to_string(h) +
                             " at " + std::to_string(x0) + ", " + std::to_string(y0) + " of " +
                             std::to_string(extent.x) + " x " + std::to_string(extent.y) + ", sigma " +
                             std::to_string(sigma);
    EXPECT_LT(apart, 1e-5f) << what;
    EXPECT_LE(fromExact * 255.0f, 2.0f) << what;
  }
}

}  // namespace
}  // namespace qor::gfx
