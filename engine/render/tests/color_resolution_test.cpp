/*
 * Checks how colours of each colour space turn into drawable RGBA through resolveColor, and how
 * spot and CMYK colours turn into inks through inkColorOf. Both look spot colours up by name in a
 * SpotColorRegistry that each test fills itself. The two meet in the ink's fallback colour, which
 * must equal what resolveColor gives for the same colour.
 */
#include "engine/render/color_resolution.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <string>

#include "engine/render/ink_color.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/types/color.h"

namespace qor::render {
namespace {

// The colour components keep their defaults, so the expected results come from the registered
// approximation and the tint alone.
types::Color spot(const std::string& name, float tint) {
  types::Color color;
  color.colorSpace = types::ColorSpace::SpotColor;
  color.spotColorName = name;
  color.tint = tint;
  return color;
}

// The 1.0f is the tint, which leaves the ink amounts unscaled.
types::Color cmyk(float c, float m, float y, float k) {
  return types::Color{types::ColorSpace::CMYK, {c, m, y, k}, {}, 1.0f, {}};
}

// Compares with a tolerance because the conversions and tints are float arithmetic, where a value
// such as 0.9 need not come out exactly.
void expectColor(const gfx::Color4f& actual, const gfx::Color4f& expected, const std::string& what) {
  EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
  EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
  EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
  EXPECT_NEAR(actual.a, expected.a, 1e-5f) << what;
}

// A CMYK channel becomes (1 - ink) * (1 - black): cyan 1, magenta 0, yellow 1 at black 0.5 gives
// 0, 0.5, 0. A tint moves each channel towards white by 1 - (1 - channel) * tint, so 0.8 at half
// tint gives 0.9.
TEST(ColorResolution, EveryColorSpaceResolvesToDrawableRGBA) {
  scene::SpotColorRegistry spots;
  spots.setRGBApproximation("Gold", {0.8f, 0.6f, 0.2f});
  spots.setCMYKApproximation("Cyan ink", {1.0f, 0.0f, 0.0f, 0.0f});
  // The two approximations of this name differ on purpose, blue as RGB and magenta as CMYK, so the
  // result shows which one was used.
  spots.setRGBApproximation("Both", {0.0f, 0.0f, 1.0f});
  spots.setCMYKApproximation("Both", {0.0f, 1.0f, 0.0f, 0.0f});
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    types::Color color;
    gfx::Color4f expected;
    const char* what;
  } cases[] = {
      {types::makeSRGBColor(0.1f, 0.2f, 0.3f, 0.4f), {0.1f, 0.2f, 0.3f, 0.4f}, "sRGB as it is"},
      {types::makeSRGBColor(1.5f, -1.0f, nan, 2.0f), {1.0f, 0.0f, 0.0f, 1.0f}, "sRGB clamped, NaN as 0"},
      {cmyk(0, 0, 0, 0), {1, 1, 1, 1}, "no ink is white"},
      {cmyk(0, 0, 0, 1), {0, 0, 0, 1}, "full black"},
      {cmyk(1, 0, 1, 0.5f), {0, 0.5f, 0, 1}, "cyan and yellow at half black"},
      {spot("Gold", 1.0f), {0.8f, 0.6f, 0.2f, 1}, "spot colour by its RGB approximation"},
      {spot("Gold", 0.5f), {0.9f, 0.8f, 0.6f, 1}, "half tint lies halfway to white"},
      {spot("Gold", 0.0f), {1, 1, 1, 1}, "no tint is white"},
      {spot("Cyan ink", 1.0f), {0, 1, 1, 1}, "spot colour by its CMYK approximation"},
      {spot("Both", 1.0f), {0, 0, 1, 1}, "the RGB approximation wins"},
      {spot("Unknown", 1.0f), kUnknownSpotColor, "unknown spot colour"},
  };
  for (const auto& c : cases) expectColor(resolveColor(c.color, &spots), c.expected, c.what);
  // A missing registry must give the same colour as a name that is not registered.
  expectColor(resolveColor(spot("Gold", 1.0f), nullptr), kUnknownSpotColor, "without a registry");
}

// The CMYK alternate is expected when device CMYK is on and the name has one registered; "Rgb"
// keeps its RGB values either way. "Cmyk" without device CMYK is converted: red (1 - 1) * 0.5 = 0,
// green and blue (1 - 0) * 0.5 = 0.5. An unknown name still yields an ink, magenta in both forms.
TEST(InkColor, SpotColoursHaveTheAlternateOfTheirRegistration) {
  scene::SpotColorRegistry spots;
  spots.setRGBApproximation("Both", {0.8f, 0.6f, 0.2f});
  spots.setCMYKApproximation("Both", {0.0f, 0.25f, 0.9f, 0.1f});
  spots.setRGBApproximation("Rgb", {0.2f, 0.6f, 0.3f});
  spots.setCMYKApproximation("Cmyk", {1.0f, 0.0f, 0.0f, 0.5f});
  const struct {
    std::string name;
    bool deviceCMYK;
    std::optional<std::array<float, 4>> cmyk;  // the CMYK alternate, else RGB
    std::array<float, 3> rgb;
  } cases[] = {
      {"Both", false, std::nullopt, {0.8f, 0.6f, 0.2f}},
      {"Both", true, std::array<float, 4>{0.0f, 0.25f, 0.9f, 0.1f}, {}},
      {"Rgb", false, std::nullopt, {0.2f, 0.6f, 0.3f}},
      {"Rgb", true, std::nullopt, {0.2f, 0.6f, 0.3f}},
      // Only CMYK: without device CMYK its conversion to RGB.
      {"Cmyk", false, std::nullopt, {0.0f, 0.5f, 0.5f}},
      {"Cmyk", true, std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.5f}, {}},
      {"Unknown", false, std::nullopt, {1.0f, 0.0f, 1.0f}},
      {"Unknown", true, std::array<float, 4>{0.0f, 1.0f, 0.0f, 0.0f}, {}},
  };
  for (const auto& c : cases) {
    const std::string what = c.name + (c.deviceCMYK ? " with device CMYK" : "");
    // The tint is 0.5 in every row, yet the expected alternates are the full registered values: a
    // spot ink carries its tint separately. The last argument comes back as flag2.
    const auto ink = inkColorOf(spot(c.name, 0.5f), &spots, c.deviceCMYK, true);
    ASSERT_TRUE(ink.has_value()) << what;
    EXPECT_EQ(ink->name, c.name) << what;
    EXPECT_FALSE(ink->isProcessColor) << what;
    EXPECT_EQ(ink->tint, 0.5f) << what;
    EXPECT_TRUE(ink->flag2) << what;
    EXPECT_EQ(ink->hasCMYK, c.cmyk.has_value()) << what;
    if (c.cmyk) {
      EXPECT_EQ(ink->cmyk, *c.cmyk) << what;
    }
    // The loop's condition skips rows with a CMYK alternate, whose rgb values in the table are
    // mere placeholders.
    for (std::size_t i = 0; !c.cmyk && i < 3; ++i) EXPECT_NEAR(ink->rgb[i], c.rgb[i], 1e-6f) << what << " " << i;
    // The fallback is the screen's look: the colour lightened by the tint.
    const gfx::Color4f shown = resolveColor(spot(c.name, 0.5f), &spots);
    EXPECT_EQ(ink->color, shown) << what;
  }
}

TEST(InkColor, ProcessColoursHaveInksOnlyWithDeviceCMYK) {
  // Yellow is out of range to fix the order of steps: 2.0 is clamped to 1 and then halved to 0.5,
  // whereas halving first would give 1.
  types::Color cmyk{types::ColorSpace::CMYK, {0.6f, 0.1f, 2.0f, 0.2f}, {}, 0.5f, {}};
  EXPECT_FALSE(inkColorOf(cmyk, nullptr, false, true).has_value());
  const auto ink = inkColorOf(cmyk, nullptr, true, false);
  ASSERT_TRUE(ink.has_value());
  EXPECT_TRUE(ink->isProcessColor);
  EXPECT_TRUE(ink->hasCMYK);
  EXPECT_FALSE(ink->flag2);
  // Clamped, and multiplied by the tint below 1.
  EXPECT_EQ(ink->cmyk, (std::array<float, 4>{0.3f, 0.05f, 0.5f, 0.1f}));
  // An sRGB colour has no ink even with device CMYK on.
  EXPECT_FALSE(inkColorOf(types::makeSRGBColor(1, 0, 0, 1), nullptr, true, true).has_value());
  EXPECT_FALSE(inkColorOf(spot("", 1.0f), nullptr, true, true).has_value());
}

}  // namespace
}  // namespace qor::render
