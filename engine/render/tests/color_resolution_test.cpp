#include "engine/render/color_resolution.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "engine/serialize/spot_color_registry.h"
#include "engine/types/color.h"

namespace qor::render {
namespace {

types::Color spot(const std::string& name, float tint) {
  types::Color color;
  color.colorSpace = types::ColorSpace::SpotColor;
  color.spotColorName = name;
  color.tint = tint;
  return color;
}

types::Color cmyk(float c, float m, float y, float k) {
  return types::Color{types::ColorSpace::CMYK, {c, m, y, k}, {}, 1.0f, {}};
}

void expectColor(const gfx::Color4f& actual, const gfx::Color4f& expected, const std::string& what) {
  EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
  EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
  EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
  EXPECT_NEAR(actual.a, expected.a, 1e-5f) << what;
}

TEST(ColorResolution, EveryColorSpaceResolvesToDrawableRGBA) {
  scene::SpotColorRegistry spots;
  spots.setRGBApproximation("Gold", {0.8f, 0.6f, 0.2f});
  spots.setCMYKApproximation("Cyan ink", {1.0f, 0.0f, 0.0f, 0.0f});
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
  expectColor(resolveColor(spot("Gold", 1.0f), nullptr), kUnknownSpotColor, "without a registry");
}

}  // namespace
}  // namespace qor::render
