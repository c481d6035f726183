// The blur worked out a band of rows at a time gives the pixels of the
// blur of the whole picture as the engine worked it out before (the
// reference below, pass by pass over copies of the whole picture), bit for
// bit: seeded random pictures, parts of pictures, sigmas from below a pixel
// to beyond the picture, bands of a few rows, every kind of masked blur,
// and the pixels of a raster blurred in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/gfx/blur_rows.h"
#include "engine/gfx/effect_blur.h"
#include "engine/gfx/masked_blur.h"

namespace qor::gfx {
namespace blur_rows_test {
namespace {

// The whole-picture blur: three box passes per axis over two copies of the
// picture, each line a running sum, edges mirrored.
namespace reference {

void boxRadii(float sigma, int radii[3]) {
  const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = std::round((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0));
  for (int i = 0; i < 3; ++i) radii[i] = ((i < m ? lower : upper) - 1) / 2;
}

int mirror(int i, int n) {
  if (n == 1) return 0;
  const int period = 2 * n;
  i %= period;
  if (i < 0) i += period;
  return i < n ? i : period - 1 - i;
}

void linePass(const Color4f* src, Color4f* dst, int lines, int length, std::size_t lineStride, std::size_t stride,
              int radius) {
  const float scale = 1.0f / float(2 * radius + 1);
  for (int l = 0; l < lines; ++l) {
    const Color4f* in = src + std::size_t(l) * lineStride;
    Color4f* out = dst + std::size_t(l) * lineStride;
    Color4f sum;
    for (int k = -radius; k <= radius; ++k) {
      const Color4f& c = in[std::size_t(mirror(k, length)) * stride];
      sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
    }
    for (int k = 0; k < length; ++k) {
      out[std::size_t(k) * stride] = {sum.r * scale, sum.g * scale, sum.b * scale, sum.a * scale};
      const Color4f& add = in[std::size_t(mirror(k + radius + 1, length)) * stride];
      const Color4f& sub = in[std::size_t(mirror(k - radius, length)) * stride];
      sum = {sum.r + add.r - sub.r, sum.g + add.g - sub.g, sum.b + add.b - sub.b, sum.a + add.a - sub.a};
    }
  }
}

EffectImage blur(const EffectImage& image, float sigmaX, float sigmaY) {
  EffectImage a = image;
  if (image.empty()) return a;
  const int larger = std::max(image.extent.x, image.extent.y);
  EffectImage b = EffectImage::like(image);
  auto axis = [&](float sigma, bool horizontal) {
    if (!std::isfinite(sigma) || sigma < 0.5f) return;
    int radii[3];
    boxRadii(std::min(sigma, 2.0f * float(larger)), radii);
    for (int r : radii) {
      if (horizontal) {
        linePass(a.pixels.data(), b.pixels.data(), image.height, image.width, std::size_t(image.width), 1, r);
      } else {
        linePass(a.pixels.data(), b.pixels.data(), image.width, image.height, 1, std::size_t(image.width), r);
      }
      std::swap(a, b);
    }
  };
  axis(sigmaX, true);
  axis(sigmaY, false);
  return a;
}

EffectImage masked(const MaskedBlur& mask, const EffectImage& image) {
  EffectImage blurred = blur(image, mask.sigma, mask.sigma);
  if (mask.kind == MaskedBlur::Kind::Uniform) return blurred;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const float k = mask.blurredShare(image.centreOf(x, y));
      const Color4f s = image.at(x, y);
      Color4f& b = blurred.at(x, y);
      b = {s.r + (b.r - s.r) * k, s.g + (b.g - s.g) * k, s.b + (b.b - s.b) * k, s.a + (b.a - s.a) * k};
    }
  }
  return blurred;
}

}  // namespace reference

using Random = std::mt19937;
float uniformIn(Random& random, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
int intIn(Random& random, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }

// Premultiplied colours of whole bytes (as a raster holds them), blocks of
// them with noise over them, some transparent.
EffectImage randomPicture(Random& random, int w, int h) {
  EffectImage image(w, h);
  const int cell = intIn(random, 1, 9);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Random block(std::uint32_t((y / cell) * 977 + x / cell));
      const int a = intIn(block, 0, 4) == 0 ? 0 : intIn(block, 60, 255);
      auto channel = [&] { return float(std::min(a, intIn(block, 0, 255) + intIn(random, 0, 8))) / 255.0f; };
      image.at(x, y) = {channel(), channel(), channel(), float(a) / 255.0f};
    }
  }
  return image;
}

bool sameBits(const EffectImage& a, const EffectImage& b) {
  return a.width == b.width && a.height == b.height &&
         std::memcmp(a.pixels.data(), b.pixels.data(), a.pixels.size() * sizeof(Color4f)) == 0;
}

TEST(BlurRowsTest, ABlurBandByBandIsTheBlurOfTheWholePictureBitForBit) {
  const MaskedBlur::Kind kinds[] = {MaskedBlur::Kind::Uniform, MaskedBlur::Kind::Linear, MaskedBlur::Kind::Mirrored,
                                    MaskedBlur::Kind::Radial};
  for (std::uint32_t seed = 1; seed <= 80; ++seed) {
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
    // Through the picture's own blur, and through rows of a band.
    ASSERT_TRUE(sameBits(blurEffectImage(image, sigmaX, sigmaY), reference::blur(image, sigmaX, sigmaY))) << what;
    EffectImage banded = EffectImage::like(image);
    blurRows(RowBlur{{w, h}, image.origin, image.extent, sigmaX, sigmaY, nullptr, band},
             [&](int y, Color4f* row) { std::copy_n(&image.at(0, y), w, row); },
             [&](int y0, int y1, const Color4f* rows) { std::copy_n(rows, std::size_t(y1 - y0) * w, &banded.at(0, y0)); });
    ASSERT_TRUE(sameBits(banded, reference::blur(image, sigmaX, sigmaY))) << what;
    // Each kind of masked blur, mixed as it comes out, and the bytes of a
    // raster blurred in place and of the bitmap made from the picture.
    MaskedBlur mask;
    mask.kind = kinds[seed % 4];
    mask.sigma = sigmaY;
    mask.p0 = {uniformIn(random, 0, float(w)), uniformIn(random, 0, float(h))};
    mask.p1 = {uniformIn(random, 0, float(w)), uniformIn(random, 0, float(h))};
    mask.stops[0] = uniformIn(random, 0, 20);
    mask.stops[1] = mask.stops[0] + uniformIn(random, 0, 30);
    const EffectImage expected = reference::masked(mask, image);
    ASSERT_TRUE(sameBits(applyMaskedBlur(mask, image), expected)) << what;
    const std::optional<Bitmap> bytes = expected.toBitmap();
    ASSERT_TRUE(bytes);
    RowBlur rows = RowBlur::of(mask, {w, h}, image.origin, image.extent);
    rows.bandRows = band;
    const std::optional<Bitmap> made = blurToBitmap(rows, image);
    ASSERT_TRUE(made);
    EXPECT_EQ(std::memcmp(made->data(), bytes->data(), bytes->byteSize()), 0) << what;
    std::optional<Bitmap> raster = image.toBitmap();
    ASSERT_TRUE(raster);
    // The raster's bytes are the picture's own (whole bytes of premultiplied
    // colours): the reference blurs what is read back of them.
    EffectImage read = EffectImage::fromPixmap(raster->pixmap());
    read.origin = image.origin;
    read.extent = image.extent;
    const std::optional<Bitmap> fromRaster = reference::masked(mask, read).toBitmap();
    ASSERT_TRUE(blurPixelsInPlace(rows, raster->pixmap())) << what;
    EXPECT_EQ(std::memcmp(raster->data(), fromRaster->data(), fromRaster->byteSize()), 0) << what;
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
