// Effects over a part of a picture: a chain of kernels (and each kind of
// masked blur) run over the pixels its reach names for an area writes that
// area as the run over the whole picture does. Seeded random pictures,
// parameters and areas; every built-in kernel takes part.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/gfx/effects/builtin_shaders.h"
#include "engine/gfx/effects/blur.h"
#include "engine/gfx/effects/masked_blur.h"
#include "engine/gfx/effects/runtime_effect.h"
#include "engine/gfx/effects/tests/seeded_random.h"

namespace qor::gfx {
namespace {

// Blocks of random colours with noise over them, some of them transparent:
// enough structure for every kernel to read something different nearby.
EffectImage randomPicture(Random& random, int w, int h) {
  EffectImage image(w, h);
  const int cell = intIn(random, 3, 9);
  std::vector<Color4f> blocks;
  for (int i = 0; i < (w / cell + 1) * (h / cell + 1); ++i) {
    blocks.push_back({uniformIn(random, 0, 1), uniformIn(random, 0, 1), uniformIn(random, 0, 1),
                      intIn(random, 0, 5) == 0 ? 0.0f : uniformIn(random, 0.3f, 1)});
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Color4f c = blocks[std::size_t((y / cell) * (w / cell + 1) + x / cell)];
      c.r = std::clamp(c.r + uniformIn(random, -0.1f, 0.1f), 0.0f, 1.0f);
      image.at(x, y) = c.premul();
    }
  }
  return image;
}

// The part of `picture` inside `window`, in its place.
EffectImage partOf(const EffectImage& picture, const FilterRect& window) {
  EffectImage part = EffectImage::part(window, picture.extent);
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) part.at(x, y) = picture.at(window.x0 + x, window.y0 + y);
  }
  return part;
}

FilterRect randomArea(Random& random, glm::ivec2 extent) {
  const int x0 = intIn(random, 0, extent.x - 1), y0 = intIn(random, 0, extent.y - 1);
  return {x0, y0, intIn(random, x0 + 1, std::min(extent.x, x0 + 25)), intIn(random, y0 + 1, std::min(extent.y, y0 + 25))};
}

// Values for a uniform that the kernels read in a meaningful range.
std::vector<float> randomUniform(Random& random, const RuntimeUniform& u, glm::ivec2 extent) {
  if (u.name == "imageSize") return {float(extent.x), float(extent.y)};
  if (u.name == "colorMatrix") {
    std::vector<float> m(16);
    for (int i = 0; i < 16; ++i) m[std::size_t(i)] = (i % 5 == 0 ? 1.0f : 0.0f) + uniformIn(random, -0.2f, 0.2f);
    return m;
  }
  if (u.name == "pixelCount") return {uniformIn(random, 1, 12), uniformIn(random, 1, 12)};
  if (u.name == "tileCount") return {std::bit_cast<float>(std::int32_t{2}), std::bit_cast<float>(std::int32_t{2})};
  if (u.name == "lookupTableSize") return {8, 8};
  if (u.name == "side") return {float(intIn(random, 0, 4))};
  if (u.name == "dots") return {uniformIn(random, 1, 20)};
  if (u.name == "slices") return {uniformIn(random, 1, 8)};
  if (u.name == "levels") return {uniformIn(random, 2, 8)};
  if (u.name == "time") return {uniformIn(random, 0, 3)};
  std::vector<float> values(u.count);
  for (float& v : values) v = uniformIn(random, -0.5f, 1.0f);
  return values;
}

struct Step {
  std::string name;
  RuntimeShaderBuilder builder;
};

// The chain of kernels seed `seed` draws (each kernel on its own for the
// first seeds, then chains of two or three) over a random picture, written
// over the part its reach names for a random area and over the whole.
void checkChainOverItsPart(std::uint32_t seed, const std::vector<std::string>& names,
                           std::span<const std::pair<std::string, const EffectImage*>> children) {
  Random random(seed);
  const glm::ivec2 extent{intIn(random, 20, 90), intIn(random, 20, 90)};
  const EffectImage picture = randomPicture(random, extent.x, extent.y);
  // Every kernel first on its own, then in chains of two or three.
  std::vector<Step> chain;
  const int length = seed <= names.size() * 4 ? 1 : intIn(random, 2, 3);
  for (int i = 0; i < length; ++i) {
    const std::string& name =
        length == 1 ? names[(seed - 1) % names.size()] : names[std::size_t(intIn(random, 0, int(names.size()) - 1))];
    Step step{name, RuntimeShaderBuilder(builtInEffect(name))};
    for (const RuntimeUniform& u : builtInEffect(name)->uniforms()) {
      step.builder.setUniform(u.name, randomUniform(random, u, extent));
    }
    chain.push_back(std::move(step));
  }
  const FilterRect needed = randomArea(random, extent);
  FilterRect window = needed;
  for (auto step = chain.rbegin(); step != chain.rend(); ++step) window = step->builder.inputFor(extent, window);
  std::string what = "seed " + std::to_string(seed) + ":";
  for (const Step& step : chain) what += " " + step.name;
  ASSERT_EQ(intersect(window, needed).width(), needed.width()) << what;
  ASSERT_EQ(intersect(window, needed).height(), needed.height()) << what;
  EffectImage whole = picture, part = partOf(picture, window);
  for (const Step& step : chain) {
    whole = step.builder.applyToImage(whole, children);
    part = step.builder.applyToImage(part, children);
  }
  ASSERT_EQ(part.origin, glm::ivec2(window.x0, window.y0)) << what;
  int wrong = 0;
  for (int y = needed.y0; y < needed.y1 && wrong < 3; ++y) {
    for (int x = needed.x0; x < needed.x1 && wrong < 3; ++x) {
      const Color4f a = whole.at(x, y), b = part.at(x - window.x0, y - window.y0);
      const float d = std::max({std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b), std::fabs(a.a - b.a)});
      if (d > 2e-4f) {
        ++wrong;
        ADD_FAILURE() << what << " at " << x << ", " << y << " differs by " << d;
      }
    }
  }
}

TEST(EffectPartsTest, AChainOfKernelsOverThePartItReadsWritesAsOverTheWholePicture) {
  std::vector<std::string> names;
  for (const auto name : builtInShaderNames()) {
    if (name != "placeholder_overlay_lines") names.emplace_back(name);
  }
  Random tableRandom(7);
  const EffectImage table = randomPicture(tableRandom, 8, 8);
  const std::pair<std::string, const EffectImage*> children[] = {{"lookupTable", &table}};
  // 2426: a tilt-shift whose blur left rounding residue in a transparent
  // area (alpha 3e-8, colours of either sign), which the adjustments then
  // unpremultiplied and made opaque by their alpha offset, differently in
  // the part and the whole.
  std::vector<std::uint32_t> seeds = {2426};
  for (std::uint32_t seed = 1; seed <= 160; ++seed) seeds.push_back(seed);
  for (const std::uint32_t seed : seeds) checkChainOverItsPart(seed, names, children);
}

// A small area of a large picture (a block far larger than its page,
// exported small) reads around it only what the kernel's reach names: the
// rows of the glitch's band as its roll moves them and as far sideways as
// those rows move, the pixels at the
// centres of the dot pattern's cells that the area touches, the area moved
// by the shift of each strip of the cross cut it crosses.
TEST(EffectPartsTest, ASmallAreaOfALargePictureReadsOnlyWhatItsKernelReaches) {
  struct Case {
    const char* what;
    const char* kernel;
    std::vector<std::pair<std::string, float>> uniforms;
    int maxWidth, maxHeight;
  };
  const glm::ivec2 extent{16000, 9600};
  const FilterRect needed{8000, 4800, 8160, 4928};
  // The glitch moves a row sideways by 0.017 of the width at most.
  const int glitchWidth = 160 + 2 * 272 + 4;
  const Case cases[] = {
      {"glitch at time 0", "tv_glitch", {{"distortion", 1}, {"distortion2", 1}}, glitchWidth, 128 + 6},
      {"glitch rolled by a tenth", "tv_glitch", {{"distortion", 1}, {"distortion2", 1}, {"time", 1}, {"rollSpeed", 1}},
       glitchWidth, 128 + 960 + 6},
      {"glitch whose band wraps", "tv_glitch", {{"time", 4.9f}, {"rollSpeed", 1}}, 160 + 4, extent.y},
      // As the effect is made: any row may move by 496 pixels either way
      // (1,156 across), those of the area move within 260 of each other
      // and red is read 144 further.
      {"glitch as made", "tv_glitch",
       {{"distortion", 3}, {"distortion2", 1}, {"speed", 2}, {"rollSpeed", 1}, {"time", 0.5f}}, 420, 128 + 480 + 6},
      {"dots of 533 pixels", "dot_pattern", {{"dots", 30}}, 160 + 533 + 2, 128 + 533 + 2},
      // Rings of 480 pixels: the area, a corner of it at the centre, lies in
      // the first, whose cells' centres lie on a circle of 240 pixels round
      // the centre.
      {"radial pixels round the centre", "radial_pixel", {{"radius", 0.1f}, {"segments", 0.01f}}, 2 * 242 + 1,
       2 * 242 + 1},
      // Five strips of 1,920 rows, each moved by up to 1,120 pixels: the
      // area lies in one of them, which moves it to one side.
      {"cross cut in one strip", "cross_cut", {{"offset", 0.07f}, {"slices", 5}, {"speedV", 0.5f}, {"time", 1}},
       160 + 1120 + 6, 128},
      {"cross cut across two strips", "cross_cut", {{"offset", 0.07f}, {"slices", 7}, {"speedV", 0.5f}, {"time", 1}},
       160 + 2 * 1120 + 4, 128},
  };
  for (const Case& c : cases) {
    RuntimeShaderBuilder builder(builtInEffect(c.kernel));
    for (const auto& [name, value] : c.uniforms) builder.setUniform(name, std::vector<float>{value});
    const FilterRect reads = builder.inputFor(extent, needed);
    EXPECT_EQ(intersect(reads, needed).width(), needed.width()) << c.what;
    EXPECT_LE(reads.width(), c.maxWidth) << c.what;
    EXPECT_LE(reads.height(), c.maxHeight) << c.what;
  }
}

TEST(EffectPartsTest, EveryKindOfMaskedBlurOverThePartItReadsWritesAsOverTheWholePicture) {
  const MaskedBlur::Kind kinds[] = {MaskedBlur::Kind::Uniform, MaskedBlur::Kind::Linear, MaskedBlur::Kind::Mirrored,
                                    MaskedBlur::Kind::Radial};
  for (std::uint32_t seed = 1; seed <= 32; ++seed) {
    Random random(seed);
    const glm::ivec2 extent{intIn(random, 20, 120), intIn(random, 20, 120)};
    const EffectImage picture = randomPicture(random, extent.x, extent.y);
    MaskedBlur blur;
    blur.kind = kinds[seed % 4];
    // Now and then a sigma beyond the picture, which the blur caps.
    blur.sigma = seed % 7 == 0 ? uniformIn(random, 100, 400) : uniformIn(random, 0.5f, 12);
    blur.p0 = {uniformIn(random, 0, float(extent.x)), uniformIn(random, 0, float(extent.y))};
    blur.p1 = {uniformIn(random, 0, float(extent.x)), uniformIn(random, 0, float(extent.y))};
    blur.stops[0] = uniformIn(random, 0, 20);
    blur.stops[1] = blur.stops[0] + uniformIn(random, 0, 30);
    const FilterRect needed = randomArea(random, extent);
    const FilterRect window = intersect(maskedBlurInputFor(blur, extent, needed), {0, 0, extent.x, extent.y});
    const EffectImage whole = applyMaskedBlur(blur, picture);
    const EffectImage part = applyMaskedBlur(blur, partOf(picture, window));
    const std::string what = "seed " + std::to_string(seed) + " kind " + std::to_string(int(blur.kind));
    float worst = 0.0f;
    for (int y = needed.y0; y < needed.y1; ++y) {
      for (int x = needed.x0; x < needed.x1; ++x) {
        const Color4f a = whole.at(x, y), b = part.at(x - window.x0, y - window.y0);
        worst = std::max({worst, std::fabs(a.r - b.r), std::fabs(a.g - b.g), std::fabs(a.b - b.b), std::fabs(a.a - b.a)});
      }
    }
    EXPECT_LT(worst, 2e-4f) << what;
  }
}

// Where a blur reads nothing but transparency it gives transparency, and
// elsewhere premultiplied colours: its running sums come back from the
// coloured part of a long line to no residue.
TEST(EffectPartsTest, ABlurOfTransparencyIsTransparentAndItsColoursAreWithinTheirAlpha) {
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    Random random(seed);
    const int w = intIn(random, 600, 3000), h = intIn(random, 3, 40), coloured = w / 2;
    EffectImage picture = randomPicture(random, w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = coloured; x < w; ++x) picture.at(x, y) = {};
    }
    const float sigma = uniformIn(random, 0.6f, 6.0f);
    const EffectImage blurred = blurEffectImage(picture, sigma, sigma);
    const int clear = coloured + blurReach(sigma, w);
    int wrong = 0;
    for (int y = 0; y < h && wrong < 3; ++y) {
      for (int x = 0; x < w && wrong < 3; ++x) {
        const Color4f c = blurred.at(x, y);
        const bool inRange = c.a <= 1.0f && std::min({c.r, c.g, c.b}) >= 0.0f && std::max({c.r, c.g, c.b}) <= c.a;
        if ((x >= clear && c != Color4f{}) || !inRange) {
          ++wrong;
          ADD_FAILURE() << "seed " << seed << " at " << x << ", " << y << ": " << c.r << " " << c.g << " " << c.b
                        << " " << c.a;
        }
      }
    }
  }
}

TEST(EffectPartsTest, ABlurReadsThreeBoxesFarAndNoFurtherThanThePicture) {
  // sigma 14 (a uniform blur of intensity 0.5): boxes of radii 13, 13 and
  // 14, whose variances add up to about 14^2.
  EXPECT_EQ(blurReach(14.0f, 4000), 40);
  EXPECT_EQ(blurReach(0.4f, 4000), 0);
  EXPECT_EQ(blurReach(std::nanf(""), 4000), 0);
  const FilterRect window = intersect(blurInputFor(14.0f, 0.0f, {4000, 4000}, {100, 100, 300, 300}), {0, 0, 4000, 4000});
  EXPECT_EQ(window.x0, 60);
  EXPECT_EQ(window.x1, 340);
  EXPECT_EQ(window.y0, 100);
  EXPECT_EQ(window.y1, 300);
  // A sigma of a million is capped at twice the picture's larger side.
  EXPECT_EQ(blurReach(1e6f, 50), blurReach(100.0f, 50));
}

}  // namespace
}  // namespace qor::gfx
