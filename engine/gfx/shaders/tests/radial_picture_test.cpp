// The pictures of radial gradients on PDF pages: their pixels from the
// table of their colours as a canvas draws the gradient, how coarse they
// may be, and where their colours change.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/gfx/core/bitmap.h"
#include "engine/gfx/shaders/gradient.h"
#include "engine/gfx/core/image_info.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/shaders/radial_picture_step.h"
#include "engine/gfx/shaders/radial_rows.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::gfx {
namespace {

Paint radialPaint(glm::vec2 centre, float radius, std::vector<Color4f> colors, std::vector<float> positions) {
  Paint paint;
  paint.setShader(GradientShader::makeRadial(centre, radius, colors, positions, TileMode::Clamp));
  return paint;
}

// Seeded opaque gradients of two to four stops, centred inside or beyond
// the area, under matrices that stretch and turn: every pixel as the canvas
// draws the gradient (Cairo's radial gradients), within a level.
TEST(RadialPictureTest, TheTableDrawsAsTheCanvasDoes) {
  for (unsigned seed = 1; seed <= 20; ++seed) {
    std::mt19937 random(seed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const int stops = 2 + int(random() % 3);
    std::vector<Color4f> colors;
    std::vector<float> positions;
    for (int i = 0; i < stops; ++i) {
      colors.push_back({uniform(0, 1), uniform(0, 1), uniform(0, 1), 1.0f});
      positions.push_back(i == 0 ? uniform(0, 0.3f) : std::min(1.0f, positions.back() + uniform(0.05f, 0.5f)));
    }
    const Paint paint = radialPaint({uniform(-20, 120), uniform(-20, 120)}, uniform(10, 150), colors, positions);
    const Matrix toPixels = Matrix::translate(uniform(-5, 5), uniform(-5, 5)) * Matrix::rotate(uniform(0, 360)) *
                            Matrix::scale(uniform(0.5f, 2), uniform(0.5f, 2));
    auto drawn = Surface::makeRaster(96, 80);
    drawn->getCanvas()->setMatrix(toPixels);
    drawn->getCanvas()->drawPaint(paint);
    auto table = Bitmap::allocate(ImageInfo::makeN32Premul(96, 80));
    ASSERT_TRUE(table);
    ASSERT_TRUE(fillRadialRows(paint, toPixels, table->pixmap())) << "seed " << seed;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 96; ++x) {
        const std::uint32_t want = drawn->peekPixels().getPremulARGB(x, y);
        const std::uint32_t got = table->pixmap().getPremulARGB(x, y);
        for (int bit = 0; bit < 32; bit += 8) {
          ASSERT_NEAR(int((want >> bit) & 0xff), int((got >> bit) & 0xff), 1)
              << "seed " << seed << " at " << x << ", " << y << " byte " << bit / 8;
        }
      }
    }
  }
}

TEST(RadialPictureTest, OnlyOpaqueClampedRadialGradients) {
  auto pixels = Bitmap::allocate(ImageInfo::makeN32Premul(4, 4));
  ASSERT_TRUE(pixels);
  const Paint translucent = radialPaint({2, 2}, 2, {{1, 0, 0, 1}, {0, 0, 1, 0.5f}}, {0, 1});
  Paint linear;
  linear.setShader(GradientShader::makeLinear({0, 0}, {4, 0}, std::vector<Color4f>{{1, 0, 0, 1}, {0, 0, 1, 1}},
                                              std::vector<float>{0, 1}, TileMode::Clamp));
  for (const Paint* paint : std::vector<const Paint*>{&translucent, &linear}) {
    EXPECT_FALSE(radialColoursOf(*paint));
    EXPECT_FALSE(fillRadialRows(*paint, Matrix(), pixels->pixmap()));
  }
  const Paint opaque = radialPaint({10, 20}, 5, {{1, 0, 0, 1}, {0, 0, 1, 1}}, {0, 1});
  const auto colours = radialColoursOf(opaque);
  ASSERT_TRUE(colours);
  EXPECT_EQ(colours->changing, (Rect{5, 15, 15, 25}));
  EXPECT_EQ(colours->beyond, (Color4f{0, 0, 1, 1}));
  EXPECT_FALSE(fillRadialRows(opaque, Matrix::scale(0, 0), pixels->pixmap())) << "a singular matrix";
}

// As coarse as its colours allow: a gradient that changes slowly over a
// large circle takes fewer pixels than the page, a steep one or one with a
// jump of colour the page's own, and a turned picture (drawn from its
// nearest pixels) needs more than an upright one.
TEST(RadialPictureTest, AsCoarseAsItsColoursAllow) {
  const Paint slow = radialPaint({0, 0}, 1000, {{1, 1, 1, 1}, {0.5f, 0.5f, 0.5f, 1}}, {0, 1});
  const float upright = radialPictureStep(slow, 1.0f, false);
  EXPECT_NEAR(upright, 16.0f, 0.01f) << "128 levels over 1000 pixels: the coarsest";
  const Paint broad = radialPaint({0, 0}, 400, {{1, 1, 1, 1}, {0, 0, 0, 1}}, {0, 1});
  // 255 levels over 400 pixels: 4.5 / 0.64.
  EXPECT_NEAR(radialPictureStep(broad, 1.0f, false), 4.5f * 400.0f / 255.0f, 0.05f);
  EXPECT_NEAR(radialPictureStep(broad, 0.5f, false), 4.5f * 200.0f / 255.0f, 0.05f) << "at half the pixels";
  EXPECT_NEAR(radialPictureStep(broad, 1.0f, true), 2.25f * 400.0f / 255.0f, 0.05f) << "turned";
  const Paint steep = radialPaint({0, 0}, 40, {{1, 1, 1, 1}, {0, 0, 0, 1}}, {0, 1});
  EXPECT_EQ(radialPictureStep(steep, 1.0f, false), 1.0f);
  const Paint jump = radialPaint({0, 0}, 1000, {{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}}, {0, 0.5f, 0.5f});
  EXPECT_EQ(radialPictureStep(jump, 1.0f, false), 1.0f);
}

}  // namespace
}  // namespace qor::gfx
