/*
 * Checks how target sizes are worked out and how pixels are resampled to them. fitWithin only does
 * arithmetic on sides and a limit, while scalePixels builds a new bitmap of exactly the size asked
 * for. The resampling tests use flat colours, stripes and a ramp, whose results can be worked out
 * by hand, with small tolerances for rounding.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx/image_scale.h"

namespace qor::gfx {
namespace {

TEST(ImageScaleTest, FitWithinKeepsTheAspectAndNoZeroSide) {
  struct Case {
    // The limit caps the longer side: 8000 x 2000 at 4096 gives 2000 * 4096 / 8000 = 1024 for the
    // height. A side that would round to 0 stays 1, and a limit of 0 leaves the size alone.
    int w, h, limit, ew, eh;
  } cases[] = {
      {8000, 2000, 4096, 4096, 1024}, {8000, 2000, 1000, 1000, 250}, {3000, 3000, 1000, 1000, 1000},
      {4096, 100, 4096, 4096, 100},   {100000, 1, 4096, 4096, 1},   {1, 100000, 64, 1, 64},
      {500, 400, 0, 500, 400},
  };
  for (const auto& c : cases) {
    const ScaledSize s = fitWithin(c.w, c.h, c.limit);
    EXPECT_EQ(s.width, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(s.height, c.eh) << c.w << "x" << c.h;
  }
}

TEST(ImageScaleTest, UniformColoursStayAndSizesAreMet) {
  auto src = Bitmap::allocate(ImageInfo::makeN32Premul(37, 23));
  src->pixmap().erase({0.2f, 0.4f, 0.6f, 1});
  for (auto [w, h] : {std::pair{10, 6}, std::pair{80, 50}, std::pair{1, 1}}) {
    auto out = scalePixels(src->pixmap(), w, h, {0.3782f, 0.3109f});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->width(), w);
    EXPECT_EQ(out->height(), h);
    // Equality is exact, so the filter's weights must not brighten or darken a flat colour, not
    // even at the corner.
    EXPECT_EQ(out->pixmap().getPremulARGB(w / 2, h / 2), src->pixmap().getPremulARGB(0, 0));
    EXPECT_EQ(out->pixmap().getPremulARGB(0, 0), src->pixmap().getPremulARGB(0, 0));
  }
  // A zero side or an empty source gives no bitmap.
  EXPECT_FALSE(scalePixels(src->pixmap(), 0, 5));
  EXPECT_FALSE(scalePixels(Pixmap(), 5, 5));
}

TEST(ImageScaleTest, ReductionAveragesStripes) {
  // Alternating black and white columns reduce to an even grey.
  auto src = Bitmap::allocate(ImageInfo::makeN32Premul(64, 4));
  for (int x = 0; x < 64; x += 2)
    for (int y = 0; y < 4; ++y) {
      std::uint8_t* p = src->data() + y * src->rowBytes() + x * 4;
      p[0] = p[1] = p[2] = 255;
    }
  // Alpha is set in every column, so the dark stripes are opaque black and not transparent.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 64; ++x) src->data()[y * src->rowBytes() + x * 4 + 3] = 255;
  auto out = scalePixels(src->pixmap(), 8, 1);
  ASSERT_TRUE(out);
  // Each output pixel spans 8 columns, 4 of them white: 4 * 255 / 8 = 127.5. The outermost two
  // pixels are not checked.
  for (int x = 1; x < 7; ++x) EXPECT_NEAR(int(out->pixmap().getPremulARGB(x, 0) & 0xff), 128, 3) << x;
}

TEST(ImageScaleTest, TallReductionsAndEnlargementsFollowAVerticalRamp) {
  // Row y is grey y / 599 (RGBA, so the pixels are converted first). A
  // reduction to 6 rows gives each the mean of its 100 rows, an enlargement
  // the ramp again.
  auto src = Bitmap::allocate(ImageInfo::make(3, 600, ColorType::RGBA8888, AlphaType::Premul));
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 3; ++x) {
      std::uint8_t* p = src->data() + y * src->rowBytes() + x * 4;
      p[0] = p[1] = p[2] = std::uint8_t(std::lround(y * 255.0 / 599));
      p[3] = 255;
    }
  auto reduced = scalePixels(src->pixmap(), 3, 6);
  ASSERT_TRUE(reduced);
  for (int y = 1; y < 5; ++y) {
    // Row 1 covers source rows 100 to 199, whose mean is 149.5, so its grey is 149.5 * 255 / 599,
    // about 64.
    EXPECT_NEAR(int(reduced->pixmap().getPremulARGB(1, y) & 0xff), std::lround((y * 100 + 49.5) * 255.0 / 599), 2) << y;
  }
  auto enlarged = scalePixels(src->pixmap(), 3, 1200);
  ASSERT_TRUE(enlarged);
  for (int y = 10; y < 1190; y += 97) {
    // Two output rows share one source row, so the position is halved: row 10 expects 5.25 * 255 /
    // 599, about 2.
    EXPECT_NEAR(int(enlarged->pixmap().getPremulARGB(2, y) & 0xff), std::lround((y + 0.5) / 2 * 255.0 / 599), 2) << y;
  }
}

}  // namespace
}  // namespace qor::gfx
