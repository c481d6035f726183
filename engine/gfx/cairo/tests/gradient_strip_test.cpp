#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/gfx/shaders/gradient.h"
#include "engine/gfx/cairo/gradient_strip.h"
#include "engine/gfx/scale/image.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::gfx {
namespace {

Paint stripShaderPaint(std::shared_ptr<const Shader> shader) {
  Paint paint;
  paint.setShader(std::move(shader));
  paint.setAntiAlias(true);
  return paint;
}

Paint stripLinearPaint(glm::vec2 start, glm::vec2 end, std::vector<Color4f> colors = {{1, 0, 0, 1}, {0, 0, 1, 1}},
             std::vector<float> positions = {0, 1}) {
  return stripShaderPaint(GradientShader::makeLinear(start, end, colors, positions, TileMode::Clamp));
}

// The strip drawn over the area as a page draws it (clipped to the area,
// stretched by the strip's matrix) shows the gradient drawn directly, at
// every pixel within the area: seeded gradients of two to four stops
// (translucent ones too) along the pixels' x or y axis or any other way,
// starting and ending inside or outside the area, which the matrix
// stretches and turns by quarter turns or by any angle.
TEST(GradientStripTest, ShowsTheGradientItStandsFor) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::mt19937 random(seed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const Rect area{0, 0, uniform(20, 100), uniform(20, 100)};
    const glm::vec2 centre{area.right / 2, area.bottom / 2};
    // A quarter turn, or any turn, of the area stretched on one axis.
    const float turn = seed % 3 == 0 ? uniform(0, 360) : 90.0f * float(random() % 4);
    const float scale = uniform(0.5f, 1.5f);
    const Matrix areaToPixels = Matrix::translate(uniform(99, 101), uniform(99, 101)) * Matrix::rotate(turn) *
                                Matrix::scale(scale, scale * uniform(0.8f, 1.2f)) *
                                Matrix::translate(-centre.x, -centre.y);
    // The gradient's colour changes along the pixels' x or y axis where
    // its axis is the matrix's row of that pixel axis; every fifth runs
    // any way.
    const bool alongX = seed % 2 == 0;
    const float angle = uniform(0.0f, 6.2832f);
    const glm::vec2 row = seed % 5 == 0 ? glm::vec2{std::cos(angle), std::sin(angle)}
                          : alongX      ? glm::vec2{areaToPixels[Matrix::kScaleX], areaToPixels[Matrix::kSkewX]}
                                        : glm::vec2{areaToPixels[Matrix::kSkewY], areaToPixels[Matrix::kScaleY]};
    const glm::vec2 axis = glm::normalize(row) * uniform(0.3f, 1.2f) * area.right * (random() % 2 ? 1.0f : -1.0f);
    const glm::vec2 from = centre + glm::vec2{uniform(-10, 10), uniform(-10, 10)} - axis * uniform(0.2f, 0.8f);
    const int stops = 2 + int(random() % 3);
    std::vector<Color4f> colors;
    std::vector<float> positions;
    for (int i = 0; i < stops; ++i) {
      colors.push_back({uniform(0, 1), uniform(0, 1), uniform(0, 1), seed % 4 == 0 ? uniform(0.3f, 1) : 1.0f});
      positions.push_back(i == 0 ? 0.0f : std::min(1.0f, positions.back() + uniform(0.05f, 0.6f)));
    }
    // A turned strip shows no jump of colour (stops at one position) as
    // sharply as the gradient does: the turned ones spread their stops.
    if (seed % 5 == 0) {
      for (int i = 0; i < stops; ++i) positions[std::size_t(i)] = float(i) / float(stops - 1);
    }
    const Paint paint = stripLinearPaint(from, from + axis, colors, positions);
    const std::string label = "seed " + std::to_string(seed);

    const auto strip = makeGradientStrip(paint, area, areaToPixels);
    ASSERT_TRUE(strip) << label;
    ASSERT_TRUE(strip->image->width() == 1 || strip->image->height() == 1) << label;
    auto direct = Surface::makeRaster(200, 200);
    direct->getCanvas()->setMatrix(areaToPixels);
    direct->getCanvas()->drawRect(area, paint);
    auto stretched = Surface::makeRaster(200, 200);
    Canvas& canvas = *stretched->getCanvas();
    canvas.setMatrix(areaToPixels);
    canvas.clipRect(area);
    canvas.concat(strip->toArea);
    canvas.drawImage(strip->image, 0, 0, SamplingOptions::linear());

    const Matrix pixelsToArea = *areaToPixels.invert();
    const float inset = 1.0f / areaToPixels.minScale();
    int compared = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 200; ++x) {
        const glm::vec2 p = pixelsToArea.mapPoint({x + 0.5f, y + 0.5f});
        if (p.x < inset || p.y < inset || p.x > area.right - inset || p.y > area.bottom - inset) continue;
        ++compared;
        const std::uint32_t want = direct->peekPixels().getPremulARGB(x, y);
        const std::uint32_t got = stretched->peekPixels().getPremulARGB(x, y);
        for (int bit = 0; bit < 32; bit += 8) {
          const int a = int((want >> bit) & 0xff), b = int((got >> bit) & 0xff);
          // A turned strip is sampled between its finer pixels.
          ASSERT_NEAR(a, b, seed % 5 == 0 ? 2 : 1) << label << " at " << x << ", " << y << " byte " << bit / 8;
        }
      }
    }
    EXPECT_GT(compared, 100) << label;
  }
}

// One pixel across, and along the axis every pixel the area touches, each
// centred on one of the picture's pixels; the strip stands upright in the
// picture whichever way the area turns.
TEST(GradientStripTest, RunsAlongThePixelsTheAreaTouches) {
  const Rect area{0, 0, 100, 50};
  struct Case {
    const char* label;
    glm::vec2 start, end;
    Matrix toPixels;
    int width, height;
  };
  const Case cases[] = {
      {"horizontal", {0, 25}, {100, 25}, Matrix::scale(2, 2), 200, 1},
      {"horizontal, leftwards, half a pixel off", {100, 25}, {0, 25}, Matrix::translate(10.5f, 0), 101, 1},
      {"vertical", {50, 0}, {50, 50}, Matrix::scale(3, 3), 1, 150},
      {"vertical, upwards, stretched", {50, 50}, {50, 0}, Matrix::scale(1, 2), 1, 100},
      {"horizontal, a quarter turn", {0, 25}, {100, 25}, Matrix::rotate(90) * Matrix::scale(2, 2), 1, 200},
      // Turned by 45 degrees on the page: vertical there, over the turned
      // area's height of (100 + 50) / sqrt(2) pixels.
      {"diagonal, turned upright", {0, 0}, {50, 50}, Matrix::rotate(45), 1, 107},
  };
  for (const Case& c : cases) {
    const auto strip = makeGradientStrip(stripLinearPaint(c.start, c.end), area, c.toPixels);
    ASSERT_TRUE(strip) << c.label;
    EXPECT_EQ(strip->image->width(), c.width) << c.label;
    EXPECT_EQ(strip->image->height(), c.height) << c.label;
    const Matrix toPixels = c.toPixels * strip->toArea;
    EXPECT_TRUE(toPixels.isScaleTranslate()) << c.label;
    // The first pixel's centre on a pixel's centre along the strip.
    const glm::vec2 centre = toPixels.mapPoint({0.5f, 0.5f});
    const float along = c.width > 1 ? centre.x : centre.y;
    EXPECT_NEAR(along - std::floor(along), 0.5f, 1e-3f) << c.label;
    // The image covers the area.
    const Matrix areaToImage = *strip->toArea.invert();
    for (const glm::vec2 corner : {glm::vec2{0, 0}, {100, 0}, {0, 50}, {100, 50}}) {
      const glm::vec2 p = areaToImage.mapPoint(corner);
      EXPECT_TRUE(p.x >= -1e-3f && p.y >= -1e-3f && p.x <= c.width + 1e-3f && p.y <= c.height + 1e-3f)
          << c.label << ": corner " << corner.x << ", " << corner.y;
    }
  }
  // The ends: blue where the gradient ends on the left, red where it starts.
  const auto strip = makeGradientStrip(stripLinearPaint({100, 25}, {0, 25}), area, Matrix());
  ASSERT_TRUE(strip);
  const Bitmap* pixels = strip->image->bitmap();
  ASSERT_NE(pixels, nullptr);
  const std::uint32_t left = pixels->pixmap().getPremulARGB(0, 0);
  const std::uint32_t right = pixels->pixmap().getPremulARGB(99, 0);
  EXPECT_EQ(left >> 24, 255u);
  EXPECT_LE((left >> 16) & 0xff, 2u) << std::hex << left;
  EXPECT_GE(left & 0xff, 253u) << std::hex << left;
  EXPECT_GE((right >> 16) & 0xff, 253u) << std::hex << right;
  EXPECT_LE(right & 0xff, 2u) << std::hex << right;
}

TEST(GradientStripTest, NothingForOtherPaints) {
  const Rect area{0, 0, 100, 50};
  const std::vector<Color4f> colors{{1, 0, 0, 1}, {0, 0, 1, 1}};
  const std::vector<float> positions{0, 1};
  Paint blended = stripLinearPaint({0, 0}, {100, 0});
  blended.setBlendMode(BlendMode::Multiply);
  struct Case {
    const char* label;
    Paint paint;
    Rect area;
    Matrix toPixels;
  };
  const Case cases[] = {
      {"a colour", Paint(Color4f{1, 0, 0, 1}), area, Matrix()},
      {"a radial gradient", stripShaderPaint(GradientShader::makeRadial({50, 25}, 30, colors, positions, TileMode::Clamp)),
       area, Matrix()},
      {"a sweep", stripShaderPaint(GradientShader::makeSweep({50, 25}, 0, 360, colors, positions, TileMode::Clamp)), area,
       Matrix()},
      {"a blender", blended, area, Matrix()},
      {"an empty area", stripLinearPaint({0, 0}, {100, 0}), Rect{0, 0, 0, 50}, Matrix()},
      {"longer than a surface's side", stripLinearPaint({0, 0}, {100, 0}), area, Matrix::scale(400, 400)},
      {"a singular matrix", stripLinearPaint({0, 0}, {100, 0}), area, Matrix::scale(0, 0)},
  };
  for (const Case& c : cases) EXPECT_FALSE(makeGradientStrip(c.paint, c.area, c.toPixels)) << c.label;
}

// A gradient turned on the picture: a strip along its direction over the
// whole area, fine enough that from one of its pixels to the next each
// channel steps by at most two levels (a viewer that draws a turned picture
// from its nearest pixels is within one of the gradient), and as coarse as
// the picture where the gradient changes slowly.
TEST(GradientStripTest, ATurnedGradientIsAStripAlongItsDirection) {
  const Rect area{0, 0, 100, 50};
  // Label, gradient from and to, matrix, strip pixels to a picture's.
  const std::tuple<const char*, glm::vec2, glm::vec2, Matrix, int> cases[] = {
      // Along the diagonal of a 100 x 50 area, 111.8 pixels of it, and
      // 255 levels over them, 2.3 a pixel: two strip pixels to one.
      {"diagonal", {0, 0}, {100, 50}, Matrix(), 2},
      {"a horizontal gradient turned by 30 degrees", {0, 0}, {100, 0}, Matrix::rotate(30) * Matrix::scale(3, 3), 1},
      {"a pixel off the axis over the area", {0, 0}, {100, 1}, Matrix(), 2},
  };
  for (const auto& [label, start, end, toPixels, perPixel] : cases) {
    const auto strip = makeGradientStrip(stripLinearPaint(start, end), area, toPixels);
    ASSERT_TRUE(strip) << label;
    const int length = std::max(strip->image->width(), strip->image->height());
    EXPECT_EQ(std::min(strip->image->width(), strip->image->height()), 1) << label;
    // Along the gradient's direction on the picture, the covered extent.
    const glm::vec2 along = glm::normalize(toPixels.mapVector(end - start));
    float first = INFINITY;
    float last = -INFINITY;
    for (const glm::vec2 corner : {glm::vec2{0, 0}, {100, 0}, {0, 50}, {100, 50}}) {
      first = std::min(first, glm::dot(toPixels.mapPoint(corner), along));
      last = std::max(last, glm::dot(toPixels.mapPoint(corner), along));
    }
    EXPECT_NEAR(float(length), (last - first) * float(perPixel), float(perPixel) + 1.0f) << label;
    const Pixmap pixels = strip->image->bitmap()->pixmap();
    for (int i = 1; i < length; ++i) {
      const auto at = [&](int k) { return pixels.getPremulARGB(pixels.width() > 1 ? k : 0, pixels.width() > 1 ? 0 : k); };
      for (int bit = 0; bit < 32; bit += 8) {
        ASSERT_LE(std::abs(int((at(i) >> bit) & 0xff) - int((at(i - 1) >> bit) & 0xff)), 2) << label << " at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace qor::gfx
