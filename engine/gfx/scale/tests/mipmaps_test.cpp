// Mipmap chains and the level a reduced drawing reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/scale/mipmaps.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::gfx {
namespace {

Bitmap solid(int width, int height, ColorARGB argb) {
  auto bitmap = Bitmap::allocate(ImageInfo::makeN32Premul(width, height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = bitmap->data() + y * bitmap->rowBytes() + x * 4;
      p[0] = std::uint8_t(colorB(argb)), p[1] = std::uint8_t(colorG(argb)), p[2] = std::uint8_t(colorR(argb));
      p[3] = std::uint8_t(colorA(argb));
    }
  }
  return std::move(*bitmap);
}

TEST(MipmapsTest, LevelsHalveDownToOnePixel) {
  struct Case {
    int width, height, count;
  };
  for (const Case& c : {Case{1, 1, 0}, Case{2, 1, 1}, Case{5, 5, 2}, Case{64, 64, 6}, Case{64, 3, 6}}) {
    EXPECT_EQ(Mipmaps::levelCount(c.width, c.height), c.count) << c.width << "x" << c.height;
  }
  // A 4 x 2 picture: a black and a white column pair, then grey.
  Bitmap base = solid(4, 2, 0xff000000u);
  for (int y = 0; y < 2; ++y) {
    for (int x = 2; x < 4; ++x) std::fill_n(base.data() + y * base.rowBytes() + x * 4, 3, std::uint8_t(200));
  }
  const auto chain = Mipmaps::build(base.pixmap());
  ASSERT_TRUE(chain);
  ASSERT_EQ(chain->count(), 2);
  EXPECT_EQ(chain->level(0).width(), 2);
  EXPECT_EQ(chain->level(0).height(), 1);
  EXPECT_EQ(chain->level(0).pixmap().getPremulARGB(0, 0), 0xff000000u);
  EXPECT_EQ(chain->level(0).pixmap().getPremulARGB(1, 0), 0xffc8c8c8u);
  EXPECT_EQ(chain->level(1).pixmap().getPremulARGB(0, 0), 0xff646464u);  // the average of both
}

// Every level against the rounded average of the up to 2 x 2 pixels of the
// level above, channel by channel, for pictures of random sizes and pixels.
TEST(MipmapsTest, EachLevelIsTheRoundedAverageOfThePixelsAbove) {
  std::mt19937 rng(4032);
  for (int round = 0; round < 40; ++round) {
    const int width = 1 + int(rng() % 90), height = 1 + int(rng() % 90);
    SCOPED_TRACE(::testing::Message() << width << " x " << height);
    auto base = Bitmap::allocate(ImageInfo::makeN32Premul(width, height));
    for (std::size_t i = 0; i < base->byteSize(); ++i) base->data()[i] = std::uint8_t(rng());
    const auto chain = Mipmaps::build(base->pixmap());
    if (width == 1 && height == 1) {
      EXPECT_FALSE(chain && chain->count() > 0);
      continue;
    }
    ASSERT_TRUE(chain);
    Pixmap above = base->pixmap();
    for (int level = 0; level < chain->count(); ++level) {
      const Bitmap& got = chain->level(level);
      const int sx = above.width() > 1 ? 2 : 1, sy = above.height() > 1 ? 2 : 1;
      // Half the sides rounded up: the end of an odd side keeps its pixels.
      ASSERT_EQ(got.width(), (above.width() + sx - 1) / sx);
      ASSERT_EQ(got.height(), (above.height() + sy - 1) / sy);
      for (int y = 0; y < got.height(); ++y) {
        for (int x = 0; x < got.width(); ++x) {
          for (int c = 0; c < 4; ++c) {
            unsigned sum = 0, n = 0;
            for (int j = 0; j < sy && y * sy + j < above.height(); ++j) {
              for (int i = 0; i < sx && x * sx + i < above.width(); ++i, ++n) {
                sum += above.row(y * sy + j)[(x * sx + i) * 4 + c];
              }
            }
            ASSERT_EQ(got.pixmap().row(y)[x * 4 + c], (sum + n / 2) / n)
                << "level " << level << " at " << x << ", " << y << " channel " << c;
          }
        }
      }
      above = got.pixmap();
    }
  }
}

TEST(MipmapsTest, TheLevelFollowsTheReduction) {
  const auto chain = Mipmaps::build(solid(64, 64, 0xff0000ffu).pixmap());
  struct Case {
    float scale;
    std::optional<int> level;
  };
  const Case cases[] = {{2.0f, {}}, {1.0f, {}}, {0.51f, {}}, {0.5f, 0}, {0.3f, 0}, {0.25f, 1},
                        {0.1f, 2},  {0.001f, 5}, {0.0f, 5}};
  for (const Case& c : cases) EXPECT_EQ(chain->levelFor(c.scale), c.level) << c.scale;
}

TEST(MipmapsTest, DebugLevelsShowWhichLevelADrawingReads) {
  const auto debug = Mipmaps::buildDebug(64, 64);
  ASSERT_EQ(debug->count(), 6);
  EXPECT_EQ(debug->level(0).pixmap().getPremulARGB(0, 0), 0xffff0000u);  // hue 0
  EXPECT_EQ(debug->level(1).pixmap().getPremulARGB(0, 0), 0xffffff00u);  // hue 60
  EXPECT_EQ(debug->level(3).pixmap().getPremulARGB(0, 0), 0xff00ffffu);  // hue 180

  auto image = Image::makeFromBitmap(solid(64, 64, 0xff0000ffu));
  EXPECT_FALSE(image->attachMipmaps(Mipmaps::buildDebug(32, 64)));  // made for another size
  ASSERT_TRUE(image->attachMipmaps(debug));
  struct Case {
    float side;
    SamplingOptions sampling;
    ColorARGB expected;
  };
  const Case cases[] = {
      {16, SamplingOptions::linearMipmapped(), 0xffffff00u},  // a quarter: level 1
      {32, SamplingOptions::linearMipmapped(), 0xffff0000u},  // a half: level 0
      {40, SamplingOptions::linearMipmapped(), 0xff0000ffu},  // hardly reduced: the image
      {16, SamplingOptions::linear(), 0xff0000ffu},           // no mipmaps asked for
  };
  for (const Case& c : cases) {
    auto surface = Surface::makeRaster(64, 64);
    surface->getCanvas()->drawImageRect(image, Rect{0, 0, 64, 64}, Rect{0, 0, c.side, c.side}, c.sampling);
    EXPECT_EQ(surface->peekPixels().getPremulARGB(4, 4), c.expected) << c.side;
  }
}

TEST(MipmapsTest, ImagesBuildTheirOwnChainOnFirstUse) {
  auto image = Image::makeFromBitmap(solid(8, 4, 0xff204080u));
  const Mipmaps* chain = image->mipmaps();
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->count(), 3);
  EXPECT_EQ(chain->level(2).pixmap().getPremulARGB(0, 0), 0xff204080u);
  EXPECT_EQ(image->mipmaps(), chain);  // built once
  EXPECT_EQ(Image::makeFromBitmap(solid(1, 1, 0xff000000u))->mipmaps(), nullptr);
  const auto cubic = Mipmaps::buildCubic(solid(8, 8, 0xff204080u).pixmap(), CubicResampler{0.3782f, 0.3109f});
  ASSERT_TRUE(cubic);
  EXPECT_EQ(cubic->count(), 3);
  EXPECT_EQ(cubic->level(2).width(), 1);
  EXPECT_NEAR(int(colorR(cubic->level(1).pixmap().getPremulARGB(1, 1))), 0x20, 1);
}

// A picture whose sides are no multiple of a level's halvings: the box
// leaves the odd pixels at the ends out, so a level spans less than the
// whole picture, and a drawing from it must keep each level pixel over the
// stored pixels it averages. On linear ramps the average of any pixels is
// the ramp at their centre: the drawing from the levels must show what the
// plain bilinear drawing of the full picture shows.
TEST(MipmapsTest, ADrawingFromALevelOfAnOddPictureKeepsThePictureInPlace) {
  struct Case {
    int width, height;
    float drawnWidth, drawnHeight;
  };
  for (const Case& c : {Case{87, 59, 20, 14}, Case{95, 47, 40, 20}, Case{127, 63, 17, 9}, Case{255, 37, 60, 9}}) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " drawn " << c.drawnWidth);
    auto ramp = Bitmap::allocate(ImageInfo::makeN32Premul(c.width, c.height));
    ASSERT_TRUE(ramp);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        std::uint8_t* p = ramp->data() + y * ramp->rowBytes() + x * 4;
        p[2] = std::uint8_t(x * 255 / (c.width - 1));
        p[1] = std::uint8_t(y * 255 / (c.height - 1));
        p[0] = 0;
        p[3] = 255;
      }
    }
    auto image = Image::makeFromBitmap(std::move(*ramp));
    const Rect src{0, 0, float(c.width), float(c.height)};
    const Rect dst{0, 0, c.drawnWidth, c.drawnHeight};
    auto levels = Surface::makeRaster(int(c.drawnWidth), int(c.drawnHeight));
    levels->getCanvas()->drawImageRect(image, src, dst, SamplingOptions::linearMipmapped());
    auto plain = Surface::makeRaster(int(c.drawnWidth), int(c.drawnHeight));
    plain->getCanvas()->drawImageRect(image, src, dst, SamplingOptions::linear());
    // The last column and row reach into the odd pixels the levels leave
    // out, which the drawing pads with the level's edge.
    int worst = 0;
    for (int y = 0; y + 1 < int(c.drawnHeight); ++y) {
      for (int x = 0; x + 1 < int(c.drawnWidth); ++x) {
        const ColorARGB a = levels->peekPixels().getPremulARGB(x, y), b = plain->peekPixels().getPremulARGB(x, y);
        worst = std::max({worst, std::abs(int(colorR(a)) - int(colorR(b))), std::abs(int(colorG(a)) - int(colorG(b)))});
      }
    }
    EXPECT_LE(worst, 3);
  }
}

// A frame three pixels wide along every edge of a picture of odd sides,
// drawn at an eighth: the levels keep the end of each odd side, so the
// right and bottom lines show as the left and top ones do (a level that
// left the odd pixels out lost the right and bottom lines altogether).
TEST(MipmapsTest, ADrawingFromTheLevelsShowsTheLastColumnsAndRowsOfAnOddPicture) {
  struct Case {
    int width, height, drawnWidth, drawnHeight;
  };
  for (const Case& c : {Case{203, 131, 25, 16}, Case{1023, 767, 128, 96}, Case{99, 61, 24, 15}}) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    auto framed = Bitmap::allocate(ImageInfo::makeN32Premul(c.width, c.height));
    ASSERT_TRUE(framed);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const bool line = x < 3 || y < 3 || x >= c.width - 3 || y >= c.height - 3;
        std::uint8_t* p = framed->data() + y * framed->rowBytes() + x * 4;
        p[0] = line ? 0 : 255, p[1] = line ? 0 : 255, p[2] = 255, p[3] = 255;
      }
    }
    auto image = Image::makeFromBitmap(std::move(*framed));
    auto surface = Surface::makeRaster(c.drawnWidth, c.drawnHeight);
    surface->getCanvas()->drawImageRect(image, Rect{0, 0, float(c.width), float(c.height)},
                                        Rect{0, 0, float(c.drawnWidth), float(c.drawnHeight)},
                                        SamplingOptions::linearMipmapped());
    const auto green = [&](int x, int y) { return int(colorG(surface->peekPixels().getPremulARGB(x, y))); };
    const int midX = c.drawnWidth / 2, midY = c.drawnHeight / 2;
    EXPECT_LT(green(0, midY), 230);  // the left line shows
    EXPECT_LT(green(midX, 0), 230);  // the top line shows
    // The last pixel of a level's odd side averages fewer pixels over the
    // span of a whole one, so its line draws a little lighter (33 levels
    // at most), where a level without it showed none (97).
    EXPECT_NEAR(green(c.drawnWidth - 1, midY), green(0, midY), 48) << "the right line against the left";
    EXPECT_NEAR(green(midX, c.drawnHeight - 1), green(midX, 0), 48) << "the bottom line against the top";
  }
}

}  // namespace
}  // namespace qor::gfx
