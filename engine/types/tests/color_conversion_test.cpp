#include "engine/types/color_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::types {
namespace {

// Leaves the components at their defaults, so an expected result can come only from the lookup or
// the fallback.
Color spot(const std::string& name, float tint) {
  Color color;
  color.colorSpace = ColorSpace::SpotColor;
  color.spotColorName = name;
  color.tint = tint;
  return color;
}

// Compares with a tolerance of 1e-6 because the ink arithmetic is done in floats; `what` names the
// table row in a failure.
void expectComponents(const Color& actual, math::Vec4<float> expected, const std::string& what) {
  EXPECT_EQ(actual.colorSpace, ColorSpace::sRGB) << what;
  EXPECT_NEAR(actual.components.x, expected.x, 1e-6f) << what;
  EXPECT_NEAR(actual.components.y, expected.y, 1e-6f) << what;
  EXPECT_NEAR(actual.components.z, expected.z, 1e-6f) << what;
  EXPECT_NEAR(actual.components.w, expected.w, 1e-6f) << what;
}

// The conversion leaves values as they come: nothing is clamped, and a
// tint of 1 or more changes nothing.
TEST(ColorConversion, ConvertsWithoutClamping) {
  // Three outcomes are needed: a look outside 0 to 1, a registered name whose look is empty, and
  // an unknown name.
  const SpotColorLookup spots = [](const std::string& name) -> std::optional<SpotColorLook> {
    if (name == "Bright") return SpotColorLook{RGBColor{1.5f, -0.5f, 0.25f}, std::nullopt};
    if (name == "Registered without looks") return SpotColorLook{};
    return std::nullopt;
  };
  // The ink rows follow channel = (1 - ink) * (1 - black). Ink -1 gives red (1 + 1) * 1 = 2, which
  // shows that nothing is clamped. With magenta 1 and black 0.5, red and blue are 1 * 0.5 = 0.5
  // and green is 0. Tint 0 removes the ink and leaves white.
  const struct {
    Color color;
    math::Vec4<float> expected;
    const char* what;
  } cases[] = {
      {makeSRGBColor(1.5f, -1.0f, 0.5f, 2.0f), {1.5f, -1.0f, 0.5f, 2.0f}, "sRGB beyond its range"},
      {Color{ColorSpace::CMYK, {-1.0f, 0.0f, 0.0f, 0.0f}, {}, 1.0f, {}}, {2.0f, 1.0f, 1.0f, 1.0f}, "negative ink"},
      {Color{ColorSpace::CMYK, {0.0f, 1.0f, 0.0f, 0.5f}, {}, 2.0f, {}}, {0.5f, 0.0f, 0.5f, 1.0f}, "tint above 1"},
      {Color{ColorSpace::CMYK, {0.0f, 1.0f, 0.0f, 0.0f}, {}, 0.0f, {}}, {1.0f, 1.0f, 1.0f, 1.0f}, "tint 0 is white"},
      {spot("Bright", 1.0f), {1.5f, -0.5f, 0.25f, 1.0f}, "approximation as registered"},
      {spot("Registered without looks", 1.0f), {1.0f, 0.0f, 1.0f, 1.0f}, "no approximation"},
  };
  for (const auto& c : cases) expectComponents(convertToRGBColor(c.color, spots), c.expected, c.what);
  // An empty lookup must not be called; the result is the same magenta as for a name without
  // looks.
  expectComponents(convertToRGBColor(spot("Bright", 1.0f), {}), {1.0f, 0.0f, 1.0f, 1.0f}, "no lookup");
  // An sRGB colour comes back whole, tint and names included.
  Color named = makeSRGBColor(0.1f, 0.2f, 0.3f, 0.4f);
  // A tint of 0.3 would show in the result if it were applied to sRGB, so the equality below
  // proves it is left alone.
  named.tint = 0.3f;
  named.externalReference = "ref";
  EXPECT_EQ(convertToRGBColor(named, spots), named);
}

// Tint plays no part here: the CMYK colour at tint 0.5 returns its stored inks. For a spot colour
// the RGB look wins over the CMYK look and gets 1 as fourth number; a CMYK look fills all four, so
// the fourth is then black and not alpha.
TEST(ColorConversion, ComponentsPassStoredValuesAndSpotApproximations) {
  const SpotColorLookup spots = [](const std::string& name) -> std::optional<SpotColorLook> {
    if (name == "Both") return SpotColorLook{RGBColor{0.2f, 0.4f, 0.6f}, CMYKColor{0.1f, 0.2f, 0.3f, 0.4f}};
    if (name == "Process") return SpotColorLook{std::nullopt, CMYKColor{0.1f, 0.2f, 0.3f, 0.4f}};
    return std::nullopt;
  };
  using Four = std::array<float, 4>;
  EXPECT_EQ(resolveSpotColorComponents(Color{ColorSpace::CMYK, {0.1f, 0.2f, 0.3f, 0.4f}, {}, 0.5f, {}}, spots),
            (Four{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(resolveSpotColorComponents(spot("Both", 0.5f), spots), (Four{0.2f, 0.4f, 0.6f, 1.0f}));
  EXPECT_EQ(resolveSpotColorComponents(spot("Process", 1.0f), spots), (Four{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(resolveSpotColorComponents(spot("Unknown", 1.0f), spots), (Four{1.0f, 0.0f, 1.0f, 1.0f}));
  EXPECT_EQ(resolveSpotColorComponents(spot("Both", 1.0f), {}), (Four{1.0f, 0.0f, 1.0f, 1.0f}));
}

// One conversion and its expected outcome; `what` labels the row in failure messages.
struct SpaceCase {
  const char* what;
  Color color;
  // A raw byte and not a ColorSpace, so that rows can pass numbers such as 3, which must also lead
  // to CMYK.
  std::uint8_t target;
  ColorSpace space;
  math::Vec4<float> components;
  float tint;
};

// The target's low byte names the space: 0 sRGB, 2 refused, others CMYK.
TEST(ColorConversion, ToColorSpace) {
  const SpotColorLookup spots = [](const std::string& name) -> std::optional<SpotColorLook> {
    if (name == "Both") return SpotColorLook{RGBColor{0.2f, 0.4f, 0.6f}, CMYKColor{0.1f, 0.2f, 0.3f, 0.4f}};
    if (name == "Rgb") return SpotColorLook{RGBColor{1.0f, 0.0f, 0.0f}, std::nullopt};
    return std::nullopt;
  };
  // Going to sRGB folds the tint into the components: red becomes 1 - 1 * 0.5 = 0.5 and the
  // resulting tint is 1. Staying in CMYK keeps inks and tint apart.
  const Color cyanHalf{ColorSpace::CMYK, {1.0f, 0.0f, 0.0f, 0.0f}, {}, 0.5f, {}};
  const SpaceCase cases[] = {
      {"CMYK cyan at tint 0.5 to sRGB", cyanHalf, 0, ColorSpace::sRGB, {0.5f, 1.0f, 1.0f, 1.0f}, 1.0f},
      {"CMYK white to sRGB", Color{ColorSpace::CMYK, {0, 0, 0, 0}, {}, 1.0f, {}}, 0, ColorSpace::sRGB, {1, 1, 1, 1}, 1},
      {"CMYK stays", cyanHalf, 1, ColorSpace::CMYK, {1, 0, 0, 0}, 0.5f},
      {"black keeps alpha as tint", makeSRGBColor(0, 0, 0, 0.4f), 1, ColorSpace::CMYK, {0, 0, 0, 1}, 0.4f},
      {"red to CMYK", makeSRGBColor(1, 0, 0, 0.4f), 3, ColorSpace::CMYK, {0, 1, 1, 0}, 1.0f},
      {"spot CMYK look keeps tint", spot("Both", 0.5f), 1, ColorSpace::CMYK, {0.1f, 0.2f, 0.3f, 0.4f}, 0.5f},
      {"spot RGB look converted", spot("Rgb", 0.5f), 1, ColorSpace::CMYK, {0, 1, 1, 0}, 1.0f},
      {"unknown spot to CMYK", spot("None", 0.7f), 1, ColorSpace::CMYK, {0, 1, 0, 0}, 0.7f},
      {"unknown spot to sRGB", spot("None", 1.0f), 0, ColorSpace::sRGB, {1, 0, 1, 1}, 1.0f},
  };
  for (const SpaceCase& c : cases) {
    Result<Color> converted = convertColorToColorSpace(c.color, c.target, spots);
    ASSERT_TRUE(converted.hasValue()) << c.what;
    EXPECT_EQ(converted->colorSpace, c.space) << c.what;
    EXPECT_NEAR(converted->components.x, c.components.x, 1e-6f) << c.what;
    EXPECT_NEAR(converted->components.y, c.components.y, 1e-6f) << c.what;
    EXPECT_NEAR(converted->components.z, c.components.z, 1e-6f) << c.what;
    EXPECT_NEAR(converted->components.w, c.components.w, 1e-6f) << c.what;
    EXPECT_FLOAT_EQ(converted->tint, c.tint) << c.what;
    // The result is a plain colour of the target space, so a converted spot colour must not keep
    // its name.
    EXPECT_TRUE(converted->spotColorName.empty()) << c.what;
  }
  // Target 2 is refused even for a colour that converts to the other targets above.
  EXPECT_EQ(convertColorToColorSpace(cyanHalf, 2, spots).error().id(), "BLOCK.COLOR_SPACE_CONVERSION_NOT_SUPPORTED");
}

}  // namespace
}  // namespace qor::types
