// The blur worked out a band of rows at a time gives the pixels of the
// blur over copies of the whole picture, pass by pass as the engine worked
// every blur out before, bit for bit: seeded random pictures, parts of
// pictures, sigmas from below a pixel to beyond the picture, bands of a few
// rows, every kind of masked blur, and the pixels of a raster blurred in
// place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/gfx/effects/blur_rows.h"
#include "engine/gfx/effects/blur.h"
#include "engine/gfx/effects/masked_blur.h"
#include "engine/gfx/effects/tests/seeded_random.h"

namespace qor::gfx {
namespace blur_rows_test {
namespace {

// Premultiplied colours of whole bytes (as a raster holds them), blocks of
// them with noise over them, some transparent.
// A block's colour comes from a generator seeded by its place, drawn once
// for the block rather than for each of its pixels.
struct BlockColour {
  int alpha = 0;
  int channels[3] = {};
};

BlockColour blockColour(std::uint32_t place) {
  Random block(place);
  BlockColour colour;
  colour.alpha = intIn(block, 0, 4) == 0 ? 0 : intIn(block, 60, 255);
  for (int& channel : colour.channels) channel = intIn(block, 0, 255);
  return colour;
}

EffectImage randomPicture(Random& random, int w, int h) {
  EffectImage image(w, h);
  const int cell = intIn(random, 1, 9);
  const int across = (w + cell - 1) / cell;
  std::vector<BlockColour> blocks;
  for (int y = 0; y < h; y += cell) {
    for (int x = 0; x < w; x += cell) blocks.push_back(blockColour(std::uint32_t((y / cell) * 977 + x / cell)));
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const BlockColour& colour = blocks[std::size_t((y / cell) * across + x / cell)];
      const int a = colour.alpha;
      auto channel = [&](int c) { return float(std::min(a, colour.channels[c] + intIn(random, 0, 8))) / 255.0f; };
      image.at(x, y) = {channel(0), channel(1), channel(2), float(a) / 255.0f};
    }
  }
  return image;
}

bool sameBits(const EffectImage& a, const EffectImage& b) {
  return a.width == b.width && a.height == b.height &&
         std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(Color4f)) == 0;
}

// The blur of `image` into a picture, worked out as `blur` says.
EffectImage blurred(const RowBlur& blur, const EffectImage& image) {
  EffectImage out = EffectImage::like(image);
  const int w = image.width;
  blurRows(
      blur, [&](int y, Color4f* row) { std::copy_n(&image.at(0, y), w, row); },
      [&](int y0, int y1, const Color4f* rows) { std::copy_n(rows, std::size_t(y1 - y0) * w, &out.at(0, y0)); });
  return out;
}

TEST(BlurRowsTest, ABlurBandByBandIsTheBlurOfTheWholePictureBitForBit) {
  const MaskedBlur::Kind kinds[] = {MaskedBlur::Kind::Uniform, MaskedBlur::Kind::Linear, MaskedBlur::Kind::Mirrored,
                                    MaskedBlur::Kind::Radial};
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    Random random(seed);
    // Now and then a single row or column, and a part of a larger picture.
    const int w = seed % 11 == 0 ? 1 : intIn(random, 1, 70);
    const int h = seed % 13 == 0 ? 1 : intIn(random, 1, 70);
    EffectImage image = randomPicture(random, w, h);
    if (seed % 3 == 0) {
      image.origin = {intIn(random, 0, 40), intIn(random, 0, 40)};
      image.extent = {image.origin.x + w + intIn(random, 0, 40), image.origin.y + h + intIn(random, 0, 40)};
    }
    // Sigmas below a pixel, of a few pixels, of many bands, and beyond the
    // picture (which the blur caps, and works on whole copies of it).
    auto sigma = [&] {
      switch (intIn(random, 0, 5)) {
        case 0: return uniformIn(random, 0.0f, 0.6f);
        case 1: return uniformIn(random, 30.0f, 400.0f);
        default: return uniformIn(random, 0.5f, 12.0f);
      }
    };
    const float sigmaX = sigma(), sigmaY = sigma();
    const int band = intIn(random, 0, 9);
    const std::string what = "seed " + std::to_string(seed) + ": " + std::to_string(w) + " x " + std::to_string(h) +
                             ", sigmas " + std::to_string(sigmaX) + ", " + std::to_string(sigmaY) + ", band " +
                             std::to_string(band);
    RowBlur whole{{w, h}, image.origin, image.extent, sigmaX, sigmaY, nullptr, 0, true};
    const EffectImage expected = blurred(whole, image);
    ASSERT_TRUE(sameBits(blurEffectImage(image, sigmaX, sigmaY), expected)) << what;
    RowBlur banded = whole;
    banded.bandRows = band;
    banded.wholePicture = false;
    ASSERT_TRUE(sameBits(blurred(banded, image), expected)) << what;
    // Each kind of masked blur, mixed as it comes out, and the bytes of a
    // raster blurred in place and of the bitmap made from the picture.
    MaskedBlur mask;
    mask.kind = kinds[seed % 4];
    mask.sigma = sigmaY;
    mask.p0 = {uniformIn(random, 0, float(w)), uniformIn(random, 0, float(h))};
    mask.p1 = {uniformIn(random, 0, float(w)), uniformIn(random, 0, float(h))};
    mask.stops[0] = uniformIn(random, 0, 20);
    mask.stops[1] = mask.stops[0] + uniformIn(random, 0, 30);
    RowBlur masked = RowBlur::of(mask, {w, h}, image.origin, image.extent);
    masked.wholePicture = true;
    const EffectImage mixed = blurred(masked, image);
    ASSERT_TRUE(sameBits(applyMaskedBlur(mask, image), mixed)) << what;
    const std::optional<Bitmap> bytes = mixed.toBitmap();
    ASSERT_TRUE(bytes);
    masked.wholePicture = false;
    masked.bandRows = band;
    const std::optional<Bitmap> made = blurToBitmap(masked, image);
    ASSERT_TRUE(made);
    EXPECT_EQ(std::memcmp(made->data(), bytes->data(), bytes->byteSize()), 0) << what;
    // The raster's bytes are the picture's own (whole bytes of premultiplied
    // colours): blurred in place they are the bytes of the blurred picture.
    std::optional<Bitmap> raster = image.toBitmap();
    ASSERT_TRUE(raster);
    ASSERT_TRUE(blurPixelsInPlace(masked, raster->pixmap())) << what;
    EXPECT_EQ(std::memcmp(raster->data(), bytes->data(), bytes->byteSize()), 0) << what;
  }
}

// What a blur of a large picture holds beside its source and sink: rows
// for the passes, not copies of the picture, unless its sigma reaches across
// most of the picture.
TEST(BlurRowsTest, ABlurHoldsTheRowsItReadsAndNotThePicture) {
  const std::uint64_t picture = std::uint64_t(8192) * 8192 * sizeof(Color4f);
  const RowBlur small{{8192, 8192}, {0, 0}, {8192, 8192}, 14.0f, 14.0f};
  EXPECT_LT(blurRowsMemory(small), picture / 10);
  const RowBlur huge{{8192, 8192}, {0, 0}, {8192, 8192}, 8000.0f, 8000.0f};
  EXPECT_EQ(blurRowsMemory(huge) / picture, 2u);
}

}  // namespace
}  // namespace blur_rows_test
}  // namespace qor::gfx
