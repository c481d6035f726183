#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/effects/builtin_shaders.h"
#include "engine/gfx/effects/blur.h"
#include "engine/gfx/effects/kernels.h"
#include "engine/gfx/effects/runtime_effect.h"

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
    const EffectImage* table = nullptr;  // the LUT's "lookupTable"
  };
  // Two 2 x 2 tiles (blue 0 and 1) that swap red and green.
  EffectImage swapTable(4, 2);
  for (int tile = 0; tile < 2; ++tile) {
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 2; ++x) swapTable.at(tile * 2 + x, y) = {float(y), float(x), float(tile), 1};
    }
  }
  const auto tiles = [](std::int32_t n) { return std::bit_cast<float>(n); };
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
      {"lut_filter", {{"tileCount", {tiles(2), tiles(1)}}, {"intensity", {0.8f}}}, true, true, &swapTable},
      // Moves of less than half a pixel keep every read inside the image.
      {"cross_cut", {{"imageSize", {16, 12}}, {"slices", {3}}, {"offset", {0.02f}}, {"speedV", {0.5f}}, {"time", {0.3f}}},
       true, false},
      {"shifter", {{"imageSize", {16, 12}}, {"amount", {0.05f}}, {"angle", {0.3f}}}, true, false},
      {"liquid", {{"imageSize", {16, 12}}, {"amount", {0.1f}}, {"scale", {0.3f}}, {"speed", {1}}, {"time", {0.4f}}},
       true, false},
      {"tv_glitch",
       {{"imageSize", {16, 12}}, {"distortion", {3}}, {"distortion2", {1}}, {"speed", {2}}, {"rollSpeed", {1}},
        {"time", {0.5f}}},
       true, false},
  };
  const Color4f colour{0.6f, 0.3f, 0.2f, 0.8f};
  for (const auto& c : cases) {
    std::vector<std::pair<std::string, const EffectImage*>> children;
    if (c.table != nullptr) children.emplace_back("lookupTable", c.table);
    const EffectImage out = run(c.name, filled(16, 12, colour), c.uniforms, children);
    ASSERT_EQ(out.pixels.size(), 16u * 12u) << c.name;
    if (c.uniform) {
      for (const auto& p : out.pixels) expectColor(p, out.pixels[0], 2e-4f, c.name + " uniform");
    }
    for (const auto& p : out.pixels) EXPECT_TRUE(p.r <= p.a + 1e-6f && p.a <= 1.0f + 1e-6f) << c.name;
    if (c.keepsAlpha) {
      EffectImage holes = filled(16, 12, colour);
      holes.at(5, 5) = {};
      const EffectImage o = run(c.name, holes, c.uniforms, children);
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

// A w x h image of opaque pixels colour(x, y) (unpremultiplied).
template <typename F>
EffectImage painted(int w, int h, F&& colour) {
  EffectImage image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) image.at(x, y) = Color4f(colour(x, y)).premul();
  }
  return image;
}

// Kernels that read other places of the image or mix in a neighbourhood,
// each on a small image at a few pixels, against values worked out from
// the formula stated at the kernel (premultiplied results). Reads at pixel
// centres are exact; a bilinear read of a linear ramp is the ramp at the
// read point.
TEST(EffectKernelsTest, PlaceAndNeighbourhoodKernelsAgainstTheirFormulas) {
  struct Probe {
    int x, y;
    Color4f expected;
  };
  struct Case {
    std::string what;
    std::string name;
    EffectImage image;
    Uniforms uniforms;
    std::vector<Probe> probes;
    float tolerance = 1e-5f;
  };
  // Red x / w, green y / h; blue as given.
  const auto ramp = [](int w, int h, bool blueAlongX) {
    return painted(w, h, [=](int x, int y) {
      return Color4f{float(x) / w, float(y) / h, blueAlongX ? float(x) / w : 0.25f, 1};
    });
  };
  const auto halves = [](Color4f left, Color4f right) {
    return painted(8, 4, [=](int x, int) { return x < 4 ? left : right; });
  };
  const auto grey = [](float v, float a) { return filled(8, 4, {v, v, v, a}); };
  const float pi = 3.14159265f;
  const Color4f none{};
  // Tilt-shift mixes the input with its blur (sigma amount * h * 2 = 2).
  const EffectImage tiltInput = painted(6, 10, [](int x, int y) { return Color4f{x / 6.0f, y / 10.0f, 0.3f, 1}; });
  const EffectImage tiltBlurred = blurEffectImage(tiltInput, 2.0f, 2.0f);
  const auto tiltMix = [&](int x, int y, float k) {
    const Color4f c = tiltInput.at(x, y), b = tiltBlurred.at(x, y);
    return Color4f{c.r + (b.r - c.r) * k, c.g + (b.g - c.g) * k, c.b + (b.b - c.b) * k, c.a + (b.a - c.a) * k};
  };
  const Case cases[] = {
      // d = 0.5 * 0.2 * 10 = 1 pixel along x: red from x + 1, blue from
      // x - 1, nothing beyond the edge.
      {"shifter right", "shifter", ramp(8, 8, true), {{"imageSize", {10, 10}}, {"amount", {0.5f}}, {"angle", {0}}},
       {{3, 2, {0.5f, 0.25f, 0.25f, 1}}, {7, 5, {0, 0.625f, 0.75f, 1}}, {0, 1, {0.125f, 0.125f, 0, 1}}}},
      {"shifter left", "shifter", ramp(8, 8, true), {{"imageSize", {10, 10}}, {"amount", {0.5f}}, {"angle", {pi}}},
       {{3, 2, {0.25f, 0.25f, 0.5f, 1}}, {0, 4, {0, 0.5f, 0.125f, 1}}}},
      // A = 1 * 0.1 * 10 = 1, s = 0.05 + 0.95 = 1, phase 0.125:
      // (dx, dy) = (sin 2pi (v + 1/8), cos 2pi (u + 1/8)).
      {"liquid", "liquid", ramp(4, 4, false),
       {{"imageSize", {10, 10}}, {"amount", {1}}, {"scale", {0.95f}}, {"speed", {0}}, {"time", {0.125f}}},
       {{1, 1, {0.25f, 0, 0.25f, 1}},     // (0, -1): the pixel above
        {2, 1, {0.5f, 0.25f, 0.25f, 1}},  // (0, 0): itself
        {1, 2, {0, 0.25f, 0.25f, 1}},     // (-1, -1): up and left
        {0, 0, {0.25f, 0, 0.25f, 1}},     // (1, 0): the pixel to the right
        {0, 2, none}}},                    // (-1, 0): beyond the left edge
      // No distortion; rows roll by fract(5 * 1 * 0.1) = half the height.
      {"tv glitch roll", "tv_glitch", ramp(3, 4, false),
       {{"distortion", {0}}, {"distortion2", {0}}, {"speed", {0}}, {"rollSpeed", {1}}, {"time", {5}}},
       {{1, 0, {1 / 3.0f, 0.5f, 0.25f, 1}}, {2, 3, {2 / 3.0f, 0.25f, 0.25f, 1}}}},
      // One row: sin(40 * 0.5 + 10 * 1 * speed) = sin(7 pi) = 0, so no
      // shift; red read 0.003 * (100 / 3) * 10 = 1 pixel to the left.
      {"tv glitch fringe", "tv_glitch", painted(10, 1, [](int x, int) { return Color4f{x / 10.0f, x / 10.0f, 0.5f, 1}; }),
       {{"distortion", {100.0f / 3.0f}}, {"distortion2", {0}}, {"speed", {0.199114858f}}, {"rollSpeed", {0}},
        {"time", {1}}},
       {{5, 0, {0.4f, 0.5f, 0.5f, 1}}, {9, 0, {0.8f, 0.9f, 0.5f, 1}}, {0, 0, {0, 0, 0.5f, 1}}}},
      // One 8-pixel cell centred on (4, 4); radius 0.3952847 * 4 =
      // 1.5811388 = |(1.5, 0.5)|, soft edge 0.5.
      {"dot pattern", "dot_pattern", ramp(8, 8, false), {{"dots", {1}}, {"size", {0.3952847f}}, {"blur", {0}}},
       {{3, 3, {0.5f, 0.5f, 0.25f, 1}},         // well inside: the centre's colour
        {5, 4, {0.25f, 0.25f, 0.125f, 0.5f}},   // on the radius: half covered
        {6, 4, none},                           // |(2.5, 0.5)| beyond radius + 0.5
        {0, 0, none}}},
      // Cells of 4, radius 2, soft edge 0.5 * 4 * 0.5 = 1; (4, 0) lies
      // |(1.5, 1.5)| = 2.1213 from (6, 2): t = 0.56066,
      // cover = 1 - t^2 (3 - 2t) = 0.409456 of (0.75, 0.25, 0.25).
      {"dot pattern soft", "dot_pattern", ramp(8, 8, false), {{"dots", {2}}, {"size", {1}}, {"blur", {0.5f}}},
       {{5, 1, {0.75f, 0.25f, 0.25f, 1}}, {4, 0, {0.307092f, 0.102364f, 0.102364f, 0.409456f}}},
       1e-4f},
      // Cells of 4, no turn; luma 0.5 gives dots of radius
      // 4 / sqrt 2 * sqrt 0.5 = 2, white = smoothstep(1.5, 2.5, distance)
      // from the cell centre, times alpha 0.8:
      // |(1.5, 1.5)| -> 0.678409, |(1.5, 0.5)| -> 0.018682, |(0.5, 0.5)| -> 0.
      {"half tone grey", "half_tone", grey(0.5f, 0.8f), {{"scale", {0}}, {"angle", {0}}},
       {{0, 0, {0.542727f, 0.542727f, 0.542727f, 0.8f}},
        {4, 0, {0.542727f, 0.542727f, 0.542727f, 0.8f}},
        {0, 1, {0.014946f, 0.014946f, 0.014946f, 0.8f}},
        {1, 1, {0, 0, 0, 0.8f}}},
       1e-4f},
      // Black gives dots of radius 2.83 that cover the whole cell, white
      // none.
      {"half tone black and white", "half_tone", halves({0, 0, 0, 1}, {1, 1, 1, 1}), {{"scale", {0}}, {"angle", {0}}},
       {{0, 0, {0, 0, 0, 1}}, {3, 3, {0, 0, 0, 1}}, {4, 0, {1, 1, 1, 1}}, {7, 3, {1, 1, 1, 1}}}, 1e-4f},
      // Rings of 0.5 * 8 / 2 = 2 pixels, quarter-turn sectors around (4, 4):
      // each pixel reads its cell's centre.
      {"radial pixel", "radial_pixel", ramp(8, 8, false), {{"imageSize", {8, 8}}, {"radius", {0.5f}}, {"segments", {0.25f}}},
       {{4, 4, {0.5f, 0.5f, 0.25f, 1}},        // ring 0, first sector: (4.71, 4.71)
        {6, 5, {0.75f, 0.75f, 0.25f, 1}},      // ring 1: (6.12, 6.12)
        {1, 6, {0.125f, 0.75f, 0.25f, 1}},     // ring 1, second sector: (1.88, 6.12)
        {5, 2, {0.75f, 0.125f, 0.25f, 1}},     // ring 1, last sector: (6.12, 1.88)
        {0, 0, {0, 0, 0.25f, 1}},              // ring 2: (0.46, 0.46)
        {7, 0, {0.875f, 0, 0.25f, 1}}}},       // ring 2: (7.54, 0.46)
      // A uniform image blurs to itself: G = c; base = c (1 - 0.5);
      // rgb = 1 - (1 - base)(1 - 0.5 c).
      {"glow uniform", "glow", filled(6, 4, {0.4f, 0.2f, 0.1f, 1}), {{"size", {4}}, {"amount", {0.5f}}, {"darkness", {0.5f}}},
       {{0, 0, {0.36f, 0.19f, 0.0975f, 1}}, {3, 2, {0.36f, 0.19f, 0.0975f, 1}}}},
      // Size 0 leaves the copy sharp: rgb = 1 - (1 - c)^2 on premultiplied
      // colours, at most alpha.
      {"glow sharp", "glow",
       painted(2, 1, [](int x, int) { return x == 0 ? Color4f{0.5f, 0.2f, 0, 1} : Color4f{0.6f, 0.3f, 0.2f, 0.5f}; }),
       {{"size", {0}}, {"amount", {1}}, {"darkness", {0}}},
       {{0, 0, {0.75f, 0.36f, 0, 1}}, {1, 0, {0.5f, 0.2775f, 0.19f, 0.5f}}}},
      // k = smoothstep(0.05, 0.35, |(y + 0.5) / 10 - 0.5|): 0 on rows 4
      // and 5, 7/27 on row 6, 1 on rows 0 and 9.
      {"tilt shift", "tiltshift", tiltInput, {{"imageSize", {6, 10}}, {"amount", {0.1f}}, {"position", {0.5f}}},
       {{2, 4, tiltMix(2, 4, 0)}, {5, 5, tiltMix(5, 5, 0)}, {1, 6, tiltMix(1, 6, 7.0f / 27.0f)},
        {3, 9, tiltMix(3, 9, 1)}, {0, 0, tiltMix(0, 0, 1)}},
       1e-4f},
      // Reads at s = 1 - 0.5 i / 23 of the way from (4, 4): their mean is
      // the ramp at s = 0.75 (time 0.25: the sine is 1).
      {"extrude blur", "extrude_blur", ramp(8, 8, false), {{"amount", {1}}, {"time", {0.25f}}},
       {{7, 1, {0.765625f, 0.203125f, 0.25f, 1}},    // (6.625, 2.125)
        {0, 0, {0.109375f, 0.109375f, 0.25f, 1}},    // (1.375, 1.375)
        {4, 4, {0.484375f, 0.484375f, 0.25f, 1}}}},  // (4.375, 4.375)
      // Time 0: the sine is 0, reads at s = 1 - 0.375 i / 23, mean 0.8125.
      {"extrude blur at time 0", "extrude_blur", ramp(8, 8, false), {{"amount", {1}}, {"time", {0}}},
       {{7, 1, {0.79296875f, 0.18359375f, 0.25f, 1}}}},
      // Black | white: beside the edge |Sobel| = 4, line = 1 - 8 * 0.01 * 4
      // = 0.68; away from it line = 1. rgb = mix(line, c line, passthrough).
      {"outliner half", "outliner", halves({0, 0, 0, 1}, {1, 1, 1, 1}), {{"amount", {0.01f}}, {"passthrough", {0.5f}}},
       {{3, 1, {0.34f, 0.34f, 0.34f, 1}}, {4, 2, {0.68f, 0.68f, 0.68f, 1}}, {1, 0, {0.5f, 0.5f, 0.5f, 1}},
        {6, 3, {1, 1, 1, 1}}},
       1e-4f},
      {"outliner lines only", "outliner", halves({0, 0, 0, 1}, {1, 1, 1, 1}), {{"amount", {0.01f}}, {"passthrough", {0}}},
       {{3, 1, {0.68f, 0.68f, 0.68f, 1}}, {1, 0, {1, 1, 1, 1}}}, 1e-4f},
      // Greys 0.47 | 0.52 flatten to 1/3 | 2/3; beside the edge |Sobel| =
      // 4 * 0.05 and the ink leaves 1 - 4 * 0.2 = 0.2 of them.
      {"sharpie", "sharpie", halves({0.47f, 0.47f, 0.47f, 1}, {0.52f, 0.52f, 0.52f, 1}), {},
       {{3, 0, {1 / 15.0f, 1 / 15.0f, 1 / 15.0f, 1}}, {4, 3, {2 / 15.0f, 2 / 15.0f, 2 / 15.0f, 1}},
        {0, 1, {1 / 3.0f, 1 / 3.0f, 1 / 3.0f, 1}}, {7, 2, {2 / 3.0f, 2 / 3.0f, 2 / 3.0f, 1}}},
       1e-4f},
      // Period 2: the threshold is 0.95 on even rows and 0.05 on odd ones;
      // paper = smoothstep(threshold - 0.05, threshold + 0.05, luma),
      // alpha kept.
      {"linocut mid grey", "linocut", grey(0.5f, 0.6f), {{"imageSize", {4, 4}}, {"scale", {0}}},
       {{1, 0, {0, 0, 0, 0.6f}}, {2, 1, {0.6f, 0.6f, 0.6f, 0.6f}}, {3, 2, {0, 0, 0, 0.6f}}}},
      {"linocut light grey", "linocut", grey(0.95f, 0.6f), {{"imageSize", {4, 4}}, {"scale", {0}}},
       {{0, 0, {0.3f, 0.3f, 0.3f, 0.6f}}, {0, 1, {0.6f, 0.6f, 0.6f, 0.6f}}}, 1e-4f},
  };
  for (const Case& c : cases) {
    const EffectImage out = run(c.name, c.image, c.uniforms);
    ASSERT_EQ(out.pixels.size(), c.image.pixels.size()) << c.what;
    for (const Probe& p : c.probes) {
      expectColor(out.at(p.x, p.y), p.expected, c.tolerance,
                  c.what + " at " + std::to_string(p.x) + ", " + std::to_string(p.y));
    }
  }
}

TEST(EffectKernelsTest, FarPointsReadTheNearestEdge) {
  EffectImage ramp(4, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) ramp.at(x, y) = {x / 4.0f, y / 4.0f, 0, 1};
  }
  struct Case {
    float x, y;
    int ex, ey;  // the pixel read
  };
  const Case cases[] = {
      {1.5f, 2.2f, 1, 2},    {-0.5f, 1.0f, 0, 1},   {9.0f, -3.0f, 3, 0},
      {1e30f, 1e30f, 3, 2},  {-1e30f, 1e30f, 0, 2}, {3e9f, 1.0f, 3, 1},
      {1.0f, -3e9f, 1, 0},   {2147483648.0f, 2147483648.0f, 3, 2},
  };
  for (const Case& c : cases) {
    expectColor(ramp.clamped(c.x, c.y), ramp.at(c.ex, c.ey), 0.0f,
                "clamped " + std::to_string(c.x) + ", " + std::to_string(c.y));
  }
  // Cells far larger than the image: every pixel reads its cell's centre,
  // beyond the bottom-right corner.
  const EffectImage out = run("pixelize", ramp, {{"pixelCount", {1e30f, 1e30f}}});
  for (const auto& p : out.pixels) expectColor(p, ramp.at(3, 2), 0.0f, "pixelize with huge cells");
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
