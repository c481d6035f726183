/*
 * Checks the blur, drop shadow, offset, shader and blend filters by the pixels they leave on a
 * small raster surface. Cases pass a filter and a drawing callback through one helper, then read
 * premultiplied alpha or red at chosen device pixels. The points are worked out by hand from the
 * shapes, so a changed rectangle, sigma, offset or matrix needs new ones. Pixel x spans x to x +
 * 1, so a rectangle from 15 to 25 fills pixels 15 to 24.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx/effects/blur_image_filter.h"
#include "engine/gfx/shaders/color.h"
#include "engine/gfx/effects/drop_shadow_image_filter.h"
#include "engine/gfx/effects/shader_image_filter.h"
#include "engine/gfx/cairo/surface.h"

namespace qor::gfx {
namespace {

const Color4f kFilterRed{1, 0, 0, 1}, kFilterBlack{0, 0, 0, 1};

int filterAlphaAt(Surface& s, int x, int y) { return int(s.peekPixels().getPremulARGB(x, y) >> 24); }
// Red is premultiplied, so it never tells colour apart from coverage: opaque red at half coverage
// reads about 128, not 255.
int filterRedAt(Surface& s, int x, int y) { return int((s.peekPixels().getPremulARGB(x, y) >> 16) & 0xff); }

// Draws `draw` into a layer filtered by `filter` on a fresh surface.
template <typename Draw>
std::unique_ptr<Surface> filtered(int w, int h, std::shared_ptr<const ImageFilter> filter, Draw draw,
                                  const Matrix& m = Matrix()) {
  auto s = Surface::makeRaster(w, h);
  Canvas* c = s->getCanvas();
  // Set before the layer is saved, so that the matrix is in force for the filter's lengths as well
  // as for what is drawn.
  c->setMatrix(m);
  Paint layer;
  layer.setImageFilter(std::move(filter));
  c->saveLayer(nullptr, &layer);
  draw(*c);
  // The filtered layer reaches the surface only here; pixels read earlier would lack it.
  c->restore();
  return s;
}

TEST(BlurImageFilterTest, SpreadsAlphaAndKeepsItsSum) {
  auto s = filtered(40, 40, BlurImageFilter::make(2, 2), [](Canvas& c) { c.drawRect({15, 15, 25, 25}, Paint(kFilterBlack)); });
  long sum = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) sum += filterAlphaAt(*s, x, y);
  // The opaque 10 x 10 square holds 100 * 255 of alpha. It lies 15 pixels, or 7.5 sigmas, from
  // each edge, so the blur loses next to nothing off the surface.
  EXPECT_NEAR(double(sum), 100.0 * 255, 100.0 * 255 * 0.01);
  EXPECT_GT(filterAlphaAt(*s, 20, 20), 250);
  // Pixel 14 is the first one outside the square: it gains some alpha but stays under half.
  EXPECT_GT(filterAlphaAt(*s, 14, 20), 0);
  EXPECT_LT(filterAlphaAt(*s, 14, 20), 128);
  EXPECT_EQ(filterAlphaAt(*s, 5, 20), 0);
  // Symmetric across the square's centre.
  EXPECT_NEAR(filterAlphaAt(*s, 13, 20), filterAlphaAt(*s, 26, 20), 1);
  EXPECT_EQ(BlurImageFilter::make(-1, 2), nullptr);
  // Comparisons with NaN are false, so a lone test for a sigma below zero would let it through.
  EXPECT_EQ(BlurImageFilter::make(NAN, 2), nullptr);
}

TEST(BlurImageFilterTest, EdgeModes) {
  // The layer covers the whole surface: clamped edges stay opaque, decal
  // edges fade, mirrored edges of a uniform layer too stay opaque.
  auto fill = [](Canvas& c) { c.drawPaint(Paint(kFilterRed)); };
  auto clamp = filtered(20, 20, BlurImageFilter::make(3, 3, TileMode::Clamp), fill);
  auto mirror = filtered(20, 20, BlurImageFilter::make(3, 3, TileMode::Mirror), fill);
  auto decal = filtered(20, 20, BlurImageFilter::make(3, 3, TileMode::Decal), fill);
  EXPECT_EQ(filterAlphaAt(*clamp, 0, 0), 255);
  EXPECT_EQ(filterRedAt(*clamp, 0, 10), 255);
  EXPECT_EQ(filterAlphaAt(*mirror, 0, 10), 255);
  // About half of the kernel at the edge falls on transparency, in one axis only at mid-height.
  EXPECT_LT(filterAlphaAt(*decal, 0, 10), 200);
  EXPECT_EQ(filterAlphaAt(*decal, 10, 10), 255);
}

TEST(BlurImageFilterTest, LengthsScaleWithTheMatrix) {
  auto square = [](Canvas& c) { c.drawRect({10, 10, 20, 20}, Paint(kFilterBlack)); };
  auto scaled = filtered(60, 60, BlurImageFilter::make(1.5f, 1.5f), square, Matrix::scale(2, 2));
  auto plain = filtered(60, 60, BlurImageFilter::make(3, 3),
                        [](Canvas& c) { c.drawRect({20, 20, 40, 40}, Paint(kFilterBlack)); });
  // Sigma 1.5 doubled is 3 and the square 10 to 20 becomes 20 to 40, so row 30 crosses the middle
  // of both.
  for (int x = 10; x < 50; ++x) EXPECT_NEAR(filterAlphaAt(*scaled, x, 30), filterAlphaAt(*plain, x, 30), 1) << x;
}

TEST(BlurImageFilterTest, CropLimitsTheOutput) {
  auto s = filtered(40, 40, BlurImageFilter::make(2, 2, TileMode::Decal, nullptr, Rect{0, 0, 20, 40}),
                    [](Canvas& c) { c.drawRect({15, 15, 25, 25}, Paint(kFilterBlack)); });
  EXPECT_GT(filterAlphaAt(*s, 18, 20), 0);
  // Pixel 22 lies within the drawn square, so only the crop at 20 can empty it.
  EXPECT_EQ(filterAlphaAt(*s, 22, 20), 0);
}

TEST(DropShadowImageFilterTest, ShadowUnderTheLayerOrAlone) {
  auto square = [](Canvas& c) { c.drawRect({2, 2, 6, 6}, Paint(kFilterRed)); };
  // Zero sigmas keep the shadow's edges hard: the square 2 to 6 moved by 5 covers 7 to 11, clear
  // of the layer.
  auto both = filtered(20, 20, DropShadowImageFilter::make(5, 5, 0, 0, kFilterBlack, false), square);
  EXPECT_EQ(filterRedAt(*both, 3, 3), 255);          // the layer
  EXPECT_EQ(filterAlphaAt(*both, 9, 9), 255);        // its shadow
  EXPECT_EQ(filterRedAt(*both, 9, 9), 0);
  EXPECT_EQ(filterAlphaAt(*both, 15, 15), 0);
  auto only = filtered(20, 20, DropShadowImageFilter::make(5, 5, 0, 0, kFilterBlack, true), square);
  EXPECT_EQ(filterAlphaAt(*only, 3, 3), 0);
  EXPECT_EQ(filterAlphaAt(*only, 9, 9), 255);
  // Offsets scale with the matrix: 5 user units are 10 device pixels.
  auto scaled = filtered(30, 30, DropShadowImageFilter::make(5, 0, 0, 0, kFilterBlack, true),
                         [](Canvas& c) { c.drawRect({1, 1, 3, 3}, Paint(kFilterRed)); }, Matrix::scale(2, 2));
  // The square lands on 2 to 6 and its shadow on 12 to 16, so 13 is inside and 11 just outside.
  EXPECT_EQ(filterAlphaAt(*scaled, 13, 3), 255);
  EXPECT_EQ(filterAlphaAt(*scaled, 11, 3), 0);
}

TEST(OffsetAndShaderImageFilterTest, MoveAndPaint) {
  auto moved = filtered(10, 10, OffsetImageFilter::make(3, 0), [](Canvas& c) { c.drawRect({0, 0, 2, 2}, Paint(kFilterRed)); });
  EXPECT_EQ(filterAlphaAt(*moved, 0, 0), 0);
  EXPECT_EQ(filterRedAt(*moved, 3, 0), 255);
  // The layer is left empty, so the red comes from the filter alone.
  auto painted = filtered(10, 10, ShaderImageFilter::make(ColorShader::make(kFilterRed), 1.0f, Rect{0, 0, 5, 10}),
                          [](Canvas&) {});
  EXPECT_EQ(filterRedAt(*painted, 4, 4), 255);
  EXPECT_EQ(filterAlphaAt(*painted, 6, 4), 0);
  // Blend: the layer (foreground) multiplied onto the painted red
  // background.
  auto blended = filtered(4, 1,
                          BlendImageFilter::make(Blender::mode(BlendMode::Multiply),
                                                 ShaderImageFilter::make(ColorShader::make(kFilterRed)), nullptr),
                          [](Canvas& c) { c.drawRect({0, 0, 2, 1}, Paint(Color4f{0.5f, 1, 1, 1})); });
  // Red 0.5 times 1 is 127.5 of 255, which may round either way.
  EXPECT_NEAR(filterRedAt(*blended, 0, 0), 128, 1);
  EXPECT_EQ(filterRedAt(*blended, 3, 0), 255);
}

}  // namespace
}  // namespace qor::gfx
