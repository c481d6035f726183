/*
 * Checks blendCustom and the Blender objects against colours worked out by hand, with
 * premultiplied inputs. The custom modes run first with transparent sides, then on opaque pairs,
 * where the alpha weighting drops out and the bare formula shows.
 */
#include <gtest/gtest.h>

#include "engine/gfx/core/blender.h"

namespace qor::gfx {
namespace {

// The transparency test loops over this list, so a new mode is covered there only once it is added
// here.
constexpr CustomBlendMode kAll[] = {
    CustomBlendMode::LinearBurn, CustomBlendMode::DarkenColor, CustomBlendMode::LinearDodge, CustomBlendMode::LightenColor,
    CustomBlendMode::VividLight, CustomBlendMode::LinearLight, CustomBlendMode::PinLight,    CustomBlendMode::HardMix,
    CustomBlendMode::Subtract,   CustomBlendMode::Divide,
};

void expectColor(const Color4f& got, const Color4f& want) {
  EXPECT_NEAR(got.r, want.r, 1e-5f);
  EXPECT_NEAR(got.g, want.g, 1e-5f);
  EXPECT_NEAR(got.b, want.b, 1e-5f);
  EXPECT_NEAR(got.a, want.a, 1e-5f);
}

// A side without coverage has no colour to mix, so the other must come back unchanged in each
// mode. Where both sides cover, alpha is 0.5 + 0.8 * 0.5 = 0.9.
TEST(CustomBlendTest, TransparentSidesPassTheOtherThrough) {
  const Color4f src = Color4f{0.2f, 0.6f, 0.9f, 0.5f}.premul();
  const Color4f dst = Color4f{0.7f, 0.1f, 0.4f, 0.8f}.premul();
  for (auto mode : kAll) {
    SCOPED_TRACE(int(mode));
    expectColor(blendCustom(mode, src, Color4f{}), src);
    expectColor(blendCustom(mode, Color4f{}, dst), dst);
    expectColor(blendCustom(mode, Color4f{}, Color4f{}), Color4f{});
    // Source-over alpha whatever the colours.
    EXPECT_NEAR(blendCustom(mode, src, dst).a, 0.5f + 0.8f * 0.5f, 1e-6f);
  }
}

// LinearBurn adds and takes off 1: 0.6 + 0.6 - 1 = 0.2, while 0.3 + 0.5 - 1 is clamped to 0.
// Subtract is destination minus source, and Divide is destination over source, where 0.5 over a
// source of 0 gives 1. HardMix sends sums below 1 to 0 (0.3 + 0.6) and a sum of exactly 1 to 1.
TEST(CustomBlendTest, FormulasOnOpaqueColours) {
  struct Case {
    CustomBlendMode mode;
    // The two colour modes pick one whole colour by luminance and do not mix channels: for red and
    // green, DarkenColor yields red and LightenColor green.
    Color4f src, dst, want;
  } cases[] = {
      {CustomBlendMode::LinearBurn, {0.6f, 0.3f, 1, 1}, {0.6f, 0.5f, 0.2f, 1}, {0.2f, 0, 0.2f, 1}},
      {CustomBlendMode::LinearDodge, {0.6f, 0.3f, 0, 1}, {0.6f, 0.5f, 0.2f, 1}, {1, 0.8f, 0.2f, 1}},
      {CustomBlendMode::Subtract, {0.6f, 0.3f, 0, 1}, {0.5f, 0.5f, 0.2f, 1}, {0, 0.2f, 0.2f, 1}},
      {CustomBlendMode::Divide, {0, 0.5f, 1, 1}, {0.5f, 0.25f, 0.5f, 1}, {1, 0.5f, 0.5f, 1}},
      // Equal luminance: the destination wins for both colour modes.
      {CustomBlendMode::DarkenColor, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}},
      {CustomBlendMode::DarkenColor, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 0, 0, 1}},
      {CustomBlendMode::LightenColor, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}},
      {CustomBlendMode::VividLight, {1, 0, 0.75f, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 0, 1, 1}},
      {CustomBlendMode::LinearLight, {0.75f, 0.25f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 0, 0.5f, 1}},
      {CustomBlendMode::PinLight, {0.1f, 0.9f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, {0.2f, 0.8f, 0.5f, 1}},
      {CustomBlendMode::HardMix, {0.3f, 0.7f, 0.5f, 1}, {0.6f, 0.2f, 0.5f, 1}, {0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mode));
    expectColor(blendCustom(c.mode, c.src, c.dst), c.want);
  }
}

TEST(BlenderTest, SharedInstancesAndBuiltInModes) {
  EXPECT_EQ(Blender::custom(CustomBlendMode::Divide), Blender::custom(CustomBlendMode::Divide));
  EXPECT_EQ(Blender::mode(BlendMode::Multiply)->asBlendMode(), BlendMode::Multiply);
  // A custom mode has no built-in counterpart, so asBlendMode comes back empty.
  EXPECT_FALSE(Blender::custom(CustomBlendMode::Divide)->asBlendMode());
  // The second colour is blue at half coverage, already premultiplied. Over red, SrcOver leaves 1
  // * (1 - 0.5) = 0.5 of the red and adds 0.5 blue.
  const Color4f red{1, 0, 0, 1}, half{0, 0, 0.5f, 0.5f};
  expectColor(Blender::mode(BlendMode::SrcOver)->blend(half, red), {0.5f, 0, 0.5f, 1});
  expectColor(Blender::mode(BlendMode::Multiply)->blend(red, Color4f{0.5f, 0.5f, 0.5f, 1}), {0.5f, 0, 0, 1});
  expectColor(Blender::mode(BlendMode::Screen)->blend(red, Color4f{0.5f, 0.5f, 0.5f, 1}), {1, 0.5f, 0.5f, 1});
  expectColor(Blender::mode(BlendMode::Difference)->blend(red, Color4f{1, 1, 1, 1}), {0, 1, 1, 1});
  // Luminosity keeps the destination's hue with the source's luminance.
  const Color4f lum = Blender::mode(BlendMode::Luminosity)->blend(Color4f{1, 1, 1, 1}, red);
  EXPECT_NEAR(lum.r, 1.0f, 1e-5f);
  // The mask blender scales the destination by the source's alpha of 0.5; the source's blue does
  // not reach the result.
  expectColor(Blender::mask()->blend(half, red), {0.5f, 0, 0, 0.5f});
}

}  // namespace
}  // namespace qor::gfx
