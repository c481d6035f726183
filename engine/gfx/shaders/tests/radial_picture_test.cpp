// The radial gradients of PDF pages for simple viewers: which go in as
// shadings, and how coarse the pictures of the others may be.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gfx/shaders/gradient.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/shaders/radial_picture_step.h"

namespace qor::gfx {
namespace {

Paint radialPaint(glm::vec2 centre, float radius, std::vector<Color4f> colors, std::vector<float> positions) {
  Paint paint;
  paint.setShader(GradientShader::makeRadial(centre, radius, colors, positions, TileMode::Clamp));
  return paint;
}

// Only a radial gradient of opaque, clamped stops painted as it is goes
// into a PDF for simple viewers as a shading.
TEST(RadialPictureTest, OnlyOpaqueClampedRadialGradientsGoInAsShadings) {
  const std::vector<Color4f> opaque{{1, 0, 0, 1}, {0, 0, 1, 1}};
  const auto radial = [&](std::vector<Color4f> colors, TileMode tiles) {
    Paint paint;
    paint.setShader(GradientShader::makeRadial({2, 2}, 2, std::move(colors), std::vector<float>{0, 1}, tiles));
    return paint;
  };
  Paint linear;
  linear.setShader(GradientShader::makeLinear({0, 0}, {4, 0}, opaque, std::vector<float>{0, 1}, TileMode::Clamp));
  Paint faded = radial(opaque, TileMode::Clamp);
  faded.setAlphaf(0.5f);
  Paint blended = radial(opaque, TileMode::Clamp);
  blended.setBlendMode(BlendMode::Multiply);
  const struct {
    const char* name;
    Paint paint;
    bool shading;
  } cases[] = {
      {"opaque", radial(opaque, TileMode::Clamp), true},
      {"a translucent stop", radial({{1, 0, 0, 1}, {0, 0, 1, 0.5f}}, TileMode::Clamp), false},
      {"repeated", radial(opaque, TileMode::Repeat), false},
      {"at half alpha", faded, false},
      {"in another blend mode", blended, false},
      {"linear", linear, false},
      {"a colour", Paint(Color4f{1, 0, 0, 1}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(isOpaqueRadialGradient(c.paint), c.shading) << c.name;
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
