// A part of a picture drawn as that part (PicturePart) puts the same pixels
// on a raster canvas as the whole picture does, wherever the part lies and
// however the picture is scaled: seeded pictures of sharp stripes (where a
// sample moved by a 128th of a pixel moves a colour by two levels), scales
// just off the canvas's and parts round what the canvas shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/gfx/cairo/surface.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/core/image_info.h"
#include "engine/gfx/core/picture_part.h"
#include "engine/gfx/effects/tests/seeded_random.h"
#include "engine/gfx/scale/image.h"

namespace qor::gfx {
namespace {

// Rows of `w` pixels from column x0 and row y0 of a picture of stripes
// of black and white, a few pixels wide, along a random slant.
std::shared_ptr<Image> stripes(int x0, int y0, int w, int h, float slant, int width) {
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(w, h));
  if (!bitmap) return nullptr;
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(bitmap->pixmap().writableAddr()) +
                std::size_t(y) * (bitmap->pixmap().rowBytes() / 4);
    for (int x = 0; x < w; ++x) {
      const int band = int(std::floor((float(y0 + y) + slant * float(x0 + x)) / float(width)));
      row[x] = band % 2 == 0 ? 0xff000000u : 0xffffffffu;
    }
  }
  return Image::makeFromBitmap(std::move(*bitmap));
}

TEST(PicturePartTest, APartOfAPictureDrawsThePixelsTheWholePictureDrawsThere) {
  constexpr int kWidth = 60, kHeight = 50;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    Random random(seed);
    const glm::ivec2 extent{intIn(random, 300, 1400), intIn(random, 300, 1000)};
    const float slant = uniformIn(random, -0.5f, 0.5f);
    const int width = intIn(random, 2, 9);
    // The picture's pixels a little smaller than the canvas's, as a fill's
    // raster of a whole number of pixels is; the canvas shows part of it.
    const float scale = uniformIn(random, 0.2f, 0.8f), toPicture = scale * uniformIn(random, 1.0f, 1.004f);
    const float tx = -uniformIn(random, 0, float(extent.x) * scale - kWidth);
    const float ty = -uniformIn(random, 0, float(extent.y) * scale - kHeight);
    const Matrix local = Matrix::makeAll(scale, 0, tx, 0, scale, ty);
    const Matrix pictureToLocal = Matrix::scale(1.0f / toPicture, 1.0f / toPicture);
    // What the canvas shows, in the picture's pixels, and two to spare.
    const int x0 = std::max(int(std::floor(-tx / scale * toPicture)) - 2, 0);
    const int y0 = std::max(int(std::floor(-ty / scale * toPicture)) - 2, 0);
    const int x1 = std::min(int(std::ceil((kWidth - tx) / scale * toPicture)) + 2, extent.x);
    const int y1 = std::min(int(std::ceil((kHeight - ty) / scale * toPicture)) + 2, extent.y);
    auto whole = Surface::makeRaster(kWidth, kHeight), part = Surface::makeRaster(kWidth, kHeight);
    ASSERT_TRUE(whole && part);
    whole->getCanvas()->setMatrix(local);
    whole->getCanvas()->drawImagePart(stripes(0, 0, extent.x, extent.y, slant, width), {pictureToLocal, {0, 0}},
                                      SamplingOptions::linear());
    part->getCanvas()->setMatrix(local);
    part->getCanvas()->drawImagePart(stripes(x0, y0, x1 - x0, y1 - y0, slant, width), {pictureToLocal, {x0, y0}},
                                     SamplingOptions::linear());
    int largest = 0, differing = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t a = whole->peekPixels().getPremulARGB(x, y), b = part->peekPixels().getPremulARGB(x, y);
        for (int shift = 0; shift < 32; shift += 8) {
          largest = std::max(largest, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
        }
        differing += a != b;
      }
    }
    EXPECT_EQ(largest, 0) << "seed " << seed << ": " << differing << " pixels differ; part " << x0 << ", " << y0
                          << " of " << extent.x << " x " << extent.y << " at " << scale << " (" << toPicture << ")";
  }
}

}  // namespace
}  // namespace qor::gfx
