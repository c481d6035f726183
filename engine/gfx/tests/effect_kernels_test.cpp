#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/builtin_shaders.h"
#include "engine/gfx/effect_blur.h"
#include "engine/gfx/effect_kernels.h"
#include "engine/gfx/runtime_effect.h"

namespace qor::gfx {
namespace {

std::shared_ptr<const RuntimeEffect> effectNamed(const std::string& name) {
  registerEffectKernels();
  const auto source = builtInShaderSource(name);
  EXPECT_TRUE(source.has_value()) << name;
  if (!source) return nullptr;
  auto effect = RuntimeEffect::makeForShader(*source);
  EXPECT_TRUE(effect.has_value()) << name << ": " << (effect ? "" : effect.error());
  return effect ? *effect : nullptr;
}

EffectImage filled(int w, int h, Color4f unpremul) {
  EffectImage image(w, h);
  for (auto& p : image.pixels) p = unpremul.premul();
  return image;
}

using Uniforms = std::vector<std::pair<std::string, std::vector<float>>>;

EffectImage run(const std::string& name, const EffectImage& image, const Uniforms& uniforms,
                std::span<const std::pair<std::string, const EffectImage*>> children = {}) {
  RuntimeShaderBuilder builder(effectNamed(name));
  for (const auto& [u, v] : uniforms) EXPECT_TRUE(builder.setUniform(u, v)) << name << " " << u;
  return builder.applyToImage(image, children);
}

void expectColor(const Color4f& actual, const Color4f& expected, float tolerance, const std::string& what) {
  EXPECT_NEAR(actual.r, expected.r, tolerance) << what;
  EXPECT_NEAR(actual.g, expected.g, tolerance) << what;
  EXPECT_NEAR(actual.b, expected.b, tolerance) << what;
  EXPECT_NEAR(actual.a, expected.a, tolerance) << what;
}

TEST(EffectKernelsTest, EveryBuiltInManifestNamesAKernel) {
  const auto names = builtInShaderNames();
  EXPECT_GE(names.size(), 22u);
  for (auto name : names) {
    const auto effect = effectNamed(std::string(name));
    ASSERT_TRUE(effect) << name;
    // Every effect works on an image; the placeholder lines make their own.
    EXPECT_EQ(effect->findChild("image").has_value(), name != "placeholder_overlay_lines") << name;
  }
  EXPECT_EQ(loadBuiltInShader("bundle://velmar.dravik/shaders/glow.sksl"), std::string(*builtInShaderSource("glow")));
  EXPECT_FALSE(loadBuiltInShader("bundle://velmar.dravik/shaders/unknown.sksl").has_value());
  EXPECT_FALSE(loadBuiltInShader("file:///glow.sksl").has_value());
  // Declared sizes the effects rely on.
  EXPECT_EQ(effectNamed("adjustments")->findUniform("colorMatrix")->sizeInBytes(), 64u);
  EXPECT_EQ(effectNamed("lut_filter")->findUniform("tileCount")->sizeInBytes(), 8u);
  EXPECT_EQ(effectNamed("recolor")->findUniform("fromRgb")->sizeInBytes(), 12u);
  EXPECT_EQ(effectNamed("pixelize")->findUniform("pixelCount")->sizeInBytes(), 8u);
}

TEST(EffectKernelsTest, ColourKernelsAgainstTheirFormulas) {
  const Color4f grey{0.3f, 0.3f, 0.3f, 0.5f};
  struct Case {
    std::string name;
    Uniforms uniforms;
    Color4f input;     // unpremultiplied
    Color4f expected;  // unpremultiplied
  };
  const Case cases[] = {
      // c + offset with the identity matrix.
      {"adjustments",
       {{"colorMatrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, {"colorOffset", {0.1f, 0.1f, 0.1f, 0}},
        {"gamma", {1}}},
       grey, {0.4f, 0.4f, 0.4f, 0.5f}},
      // A red-row swap: r' = g.
      {"adjustments",
       {{"colorMatrix", {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, {"gamma", {1}}},
       {0.2f, 0.6f, 0.1f, 1}, {0.6f, 0.6f, 0.1f, 1}},
      // gamma 2: c^(1/2).
      {"adjustments", {{"colorMatrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, {"gamma", {2}}},
       {0.25f, 0.25f, 0.25f, 1}, {0.5f, 0.5f, 0.5f, 1}},
      // round(0.3 * 2) / 2 with 3 levels; 0.8 -> 1.
      {"posterize", {{"levels", {3}}}, {0.3f, 0.8f, 0.1f, 0.5f}, {0.5f, 1.0f, 0.0f, 0.5f}},
      // Levels below 2 are taken as 2.
      {"posterize", {{"levels", {0}}}, {0.3f, 0.8f, 0.1f, 1}, {0.0f, 1.0f, 0.0f, 1}},
      // White keyed to blue; red is far from white in chroma and stays.
      {"recolor",
       {{"fromRgb", {1, 1, 1}}, {"toRgba", {0, 0, 1, 1}}, {"colorMatch", {0.1f}}, {"brightnessMatch", {1}},
        {"smoothness", {0.05f}}},
       {1, 1, 1, 1}, {0, 0, 1, 1}},
      {"recolor",
       {{"fromRgb", {1, 1, 1}}, {"toRgba", {0, 0, 1, 1}}, {"colorMatch", {0.1f}}, {"brightnessMatch", {1}},
        {"smoothness", {0.05f}}},
       {1, 0, 0, 1}, {1, 0, 0, 1}},
      // A transparent target colour keys the pixel out (green screen).
      {"recolor",
       {{"fromRgb", {0, 1, 0}}, {"toRgba", {0, 0, 0, 0}}, {"colorMatch", {0.4f}}, {"brightnessMatch", {1}},
        {"smoothness", {0.08f}}},
       {0.1f, 0.9f, 0.1f, 1}, {0, 0, 0, 0}},
      // Luma 1 maps to the light colour at full intensity, half way at 0.5.
      {"duotone_filter", {{"lightColor", {1, 0, 0, 1}}, {"darkColor", {0, 0, 1, 1}}, {"intensity", {1}}},
       {1, 1, 1, 1}, {1, 0, 0, 1}},
      {"duotone_filter", {{"lightColor", {1, 0, 0, 1}}, {"darkColor", {0, 0, 1, 1}}, {"intensity", {0.5f}}},
       {1, 1, 1, 1}, {1, 0.5f, 0.5f, 1}},
  };
  for (const auto& c : cases) {
    const EffectImage out = run(c.name, filled(3, 2, c.input), c.uniforms);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 3; ++x) expectColor(out.at(x, y).unpremul(), c.expected, 1e-4f, c.name);
    }
  }
}

// Effects that do not look at neighbours or positions keep a uniform
// image uniform; those that do not touch alpha keep transparent pixels
// transparent.
TEST(EffectKernelsTest, UniformStaysUniformAndTransparentStaysTransparent) {
  const Uniforms none;
  struct Case {
    std::string name;
    Uniforms uniforms;
    bool uniform;
    bool keepsAlpha;
  };
  const Case cases[] = {
      {"adjustments",
       {{"colorMatrix", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}, {"gamma", {1.5f}}, {"clarity", {0.5f}},
        {"sharpness", {0.5f}}, {"temperature", {0.2f}}},
       true, true},
      {"posterize", {{"levels", {4}}}, true, true},
      {"recolor", {{"fromRgb", {1, 0, 0}}, {"toRgba", {0, 1, 0, 1}}, {"colorMatch", {0.3f}}}, true, true},
      {"duotone_filter", {{"intensity", {0.7f}}}, true, true},
      {"vignette", {{"offset", {1}}, {"darkness", {1}}}, false, true},
      {"half_tone", {{"scale", {0.5f}}}, false, true},
      {"pixelize", {{"pixelCount", {3, 3}}}, true, false},
      {"radial_pixel", {{"radius", {0.2f}}, {"segments", {0.1f}}}, true, false},
      {"mirror", {{"side", {2}}}, true, false},
      {"glow", {{"size", {4}}, {"amount", {0.5f}}, {"darkness", {0.3f}}}, true, false},
      {"tiltshift", {{"amount", {0.016f}}, {"position", {0.4f}}}, true, false},
      {"extrude_blur", {{"amount", {0.5f}}}, true, false},
      {"outliner", {{"amount", {0.5f}}, {"passthrough", {0.5f}}}, true, true},
      {"sharpie", none, true, true},
      {"linocut", {{"scale", {0.5f}}}, false, true},
  };
  const Color4f colour{0.6f, 0.3f, 0.2f, 0.8f};
  for (const auto& c : cases) {
    const EffectImage out = run(c.name, filled(16, 12, colour), c.uniforms);
    ASSERT_EQ(out.pixels.size(), 16u * 12u) << c.name;
    if (c.uniform) {
      for (const auto& p : out.pixels) expectColor(p, out.pixels[0], 2e-4f, c.name + " uniform");
    }
    for (const auto& p : out.pixels) EXPECT_TRUE(p.r <= p.a + 1e-6f && p.a <= 1.0f + 1e-6f) << c.name;
    if (c.keepsAlpha) {
      EffectImage holes = filled(16, 12, colour);
      holes.at(5, 5) = {};
      const EffectImage o = run(c.name, holes, c.uniforms);
      expectColor(o.at(5, 5), {}, 1e-6f, c.name + " transparent");
      EXPECT_NEAR(o.at(0, 0).a, colour.a, 1e-5f) << c.name;
    }
  }
}

TEST(EffectKernelsTest, PixelKernelsReadTheRightPlaces) {
  // A 4 x 4 image whose red channel encodes x and green y.
  EffectImage ramp(4, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) ramp.at(x, y) = {x / 4.0f, y / 4.0f, 0, 1};
  }
  // Pixelize 2 x 2: every pixel takes its cell's centre (pixel 1, 1 of the
  // first cell; centres at 1.0 fall on pixel 1).
  EffectImage out = run("pixelize", ramp, {{"pixelCount", {2, 2}}});
  expectColor(out.at(0, 0), ramp.at(1, 1), 1e-6f, "pixelize 0,0");
  expectColor(out.at(2, 3), ramp.at(3, 3), 1e-6f, "pixelize 2,3");
  // Zero counts are taken as 1: the image is unchanged.
  out = run("pixelize", ramp, {{"pixelCount", {0, -3}}});
  expectColor(out.at(2, 1), ramp.at(2, 1), 1e-6f, "pixelize guarded");
  // Mirror side 0: the left half shows on the right.
  out = run("mirror", ramp, {{"side", {0}}});
  expectColor(out.at(3, 2), ramp.at(0, 2), 1e-6f, "mirror 0");
  expectColor(out.at(1, 2), ramp.at(1, 2), 1e-6f, "mirror 0 left");
  out = run("mirror", ramp, {{"side", {3}}});
  expectColor(out.at(1, 0), ramp.at(1, 3), 1e-6f, "mirror 3");
  // Cross cut with no offset leaves the image; with an offset strips move
  // and uncovered pixels become transparent.
  out = run("cross_cut", ramp, {{"slices", {2}}, {"offset", {0}}, {"time", {0.3f}}});
  expectColor(out.at(2, 2), ramp.at(2, 2), 1e-6f, "cross cut still");
  out = run("cross_cut", ramp, {{"imageSize", {4, 4}}, {"slices", {1}}, {"offset", {0.25f}}, {"speedV", {1}}, {"time", {0.25f}}});
  // strip 0 shifts by 0.25 * 4 * sin(pi / 2) = 1 pixel.
  expectColor(out.at(2, 1), ramp.at(1, 1), 1e-5f, "cross cut shifted");
  expectColor(out.at(0, 1), {}, 1e-6f, "cross cut uncovered");
}

TEST(EffectKernelsTest, VignetteDarkensTheCornersByItsFormula) {
  const EffectImage out = run("vignette", filled(10, 10, {1, 1, 1, 1}), {{"imageSize", {10, 10}}, {"offset", {1}}, {"darkness", {0.5f}}});
  // Pixel (0, 0): d = 2 (0.05 - 0.5) = -0.9 on both axes; k = 1.62 / 2.
  const float k = (0.81f + 0.81f) / 2.0f;
  EXPECT_NEAR(out.at(0, 0).r, 1.0f - 0.5f * k, 1e-5f);
  EXPECT_NEAR(out.at(0, 0).a, 1.0f, 1e-6f);
  EXPECT_GT(out.at(5, 5).r, 0.99f);
}

TEST(EffectKernelsTest, LutMapsThroughItsTilesAndPassesBadTablesThrough) {
  // Two 2 x 2 tiles side by side (blue 0 and 1), holding the inverse colour.
  EffectImage table(4, 2);
  for (int tile = 0; tile < 2; ++tile) {
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) table.at(tile * 2 + x, y) = {1.0f - x, 1.0f - y, 1.0f - tile, 1};
    }
  }
  const std::pair<std::string, const EffectImage*> children[] = {{"lookupTable", &table}};
  const float counts[2] = {std::bit_cast<float>(std::int32_t{2}), std::bit_cast<float>(std::int32_t{1})};
  const Uniforms uniforms{{"tileCount", {counts[0], counts[1]}}, {"intensity", {1}}};
  EffectImage out = run("lut_filter", filled(2, 2, {1, 0, 1, 1}), uniforms, children);
  expectColor(out.at(1, 1), {0, 1, 0, 1}, 1e-5f, "lut inverse");
  out = run("lut_filter", filled(2, 2, {0.25f, 0.5f, 0.75f, 1}), {{"tileCount", {counts[0], counts[1]}}, {"intensity", {0.5f}}}, children);
  expectColor(out.at(0, 0), {0.5f, 0.5f, 0.5f, 1}, 1e-4f, "lut half");
  // No table, or tile counts that do not fit it: unchanged.
  out = run("lut_filter", filled(2, 2, {1, 0, 1, 1}), uniforms);
  expectColor(out.at(0, 0), {1, 0, 1, 1}, 1e-6f, "lut without table");
  const float zero[2] = {0, 0};
  out = run("lut_filter", filled(2, 2, {1, 0, 1, 1}), {{"tileCount", {zero[0], zero[1]}}}, children);
  expectColor(out.at(0, 0), {1, 0, 1, 1}, 1e-6f, "lut zero tiles");
}

TEST(EffectKernelsTest, BlurSpreadsSymmetricallyAndKeepsTheTotal) {
  EffectImage dot(21, 21);
  dot.at(10, 10) = {1, 1, 1, 1};
  const EffectImage out = blurEffectImage(dot, 2.0f, 2.0f);
  float total = 0;
  for (const auto& p : out.pixels) total += p.a;
  EXPECT_NEAR(total, 1.0f, 1e-4f);
  EXPECT_NEAR(out.at(8, 10).a, out.at(12, 10).a, 1e-6f);
  EXPECT_NEAR(out.at(10, 7).a, out.at(10, 13).a, 1e-6f);
  EXPECT_GT(out.at(10, 10).a, out.at(12, 10).a);
  // Unusable sigmas leave the image as it is; huge ones are capped.
  EXPECT_EQ(blurEffectImage(dot, std::nanf(""), 0.1f).pixels, dot.pixels);
  const EffectImage wide = blurEffectImage(filled(8, 8, {0.2f, 0.4f, 0.6f, 1}), 1e30f, 1e30f);
  for (const auto& p : wide.pixels) expectColor(p, Color4f{0.2f, 0.4f, 0.6f, 1}, 1e-4f, "capped");
}

}  // namespace
}  // namespace qor::gfx
