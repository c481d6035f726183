/*
 * Checks what inkColorOf returns for spot and process colours, with and without device CMYK. Spot
 * colours are looked up in a registry filled by the test and keep their tint apart from the
 * alternate colour, while process colours need no registry and have the tint multiplied into their
 * amounts. For spot inks the fallback colour is compared with resolveColor, which ties the ink to
 * what the screen shows.
 */
#include "engine/render/ink_color.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "engine/render/color_resolution.h"
#include "engine/serialize/spot_color_registry.h"
#include "engine/types/color.h"

namespace qor::render {
namespace {

// Sets just the name and the tint, since a spot colour's look comes from its registration.
types::Color inkSpot(const std::string& name, float tint) {
  types::Color color;
  color.colorSpace = types::ColorSpace::SpotColor;
  color.spotColorName = name;
  color.tint = tint;
  return color;
}

// The names cover the registrations that matter: both approximations, one of each kind, and none.
// Each runs with device CMYK off and on, because that switch decides between the alternates where
// a CMYK one exists.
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
    const auto ink = inkColorOf(inkSpot(c.name, 0.5f), &spots, c.deviceCMYK, true);
    // Stops the test here if there is no ink, as the following lines dereference it.
    ASSERT_TRUE(ink.has_value()) << what;
    EXPECT_EQ(ink->name, c.name) << what;
    EXPECT_FALSE(ink->isProcessColor) << what;
    EXPECT_EQ(ink->tint, 0.5f) << what;
    EXPECT_TRUE(ink->flag2) << what;
    EXPECT_EQ(ink->hasCMYK, c.cmyk.has_value()) << what;
    if (c.cmyk) {
      EXPECT_EQ(ink->cmyk, *c.cmyk) << what;
    }
    // Runs only for rows that expect an RGB alternate.
    for (std::size_t i = 0; !c.cmyk && i < 3; ++i) EXPECT_NEAR(ink->rgb[i], c.rgb[i], 1e-6f) << what << " " << i;
    // The fallback is the screen's look: the colour lightened by the tint.
    const gfx::Color4f shown = resolveColor(inkSpot(c.name, 0.5f), &spots);
    EXPECT_EQ(ink->color, shown) << what;
  }
}

// Without device CMYK a process colour gives no ink; with it, cyan 0.6 at tint 0.5 becomes 0.3.
TEST(InkColor, ProcessColoursHaveInksOnlyWithDeviceCMYK) {
  types::Color cmyk{types::ColorSpace::CMYK, {0.6f, 0.1f, 2.0f, 0.2f}, {}, 0.5f, {}};
  EXPECT_FALSE(inkColorOf(cmyk, nullptr, false, true).has_value());
  const auto ink = inkColorOf(cmyk, nullptr, true, false);
  ASSERT_TRUE(ink.has_value());
  EXPECT_TRUE(ink->isProcessColor);
  EXPECT_TRUE(ink->hasCMYK);
  // The last argument was false here and true for the spot colours, so both values are seen to
  // pass through.
  EXPECT_FALSE(ink->flag2);
  // Clamped, and multiplied by the tint below 1.
  EXPECT_EQ(ink->cmyk, (std::array<float, 4>{0.3f, 0.05f, 0.5f, 0.1f}));
  EXPECT_FALSE(inkColorOf(types::makeSRGBColor(1, 0, 0, 1), nullptr, true, true).has_value());
  EXPECT_FALSE(inkColorOf(inkSpot("", 1.0f), nullptr, true, true).has_value());
}

}  // namespace
}  // namespace qor::render
