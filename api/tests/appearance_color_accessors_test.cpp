// Colour conveniences by key and the gradient stop list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "api/qor.h"
#include "api/properties/qor_properties_color_accessors.h"
#include "api/tests/appearance_test_support.h"
#include "engine/types/color.h"
#include "engine/types/gradient.h"

namespace qor::testing::appearance {
namespace {

class ColorAccessorsTest : public AppearanceTest {};

TEST_F(ColorAccessorsTest, SrgbAndSpotFormsByKey) {
  const Block block = graphic();
  // These component values are exact in binary floating point, so the arrays can be compared with
  // plain equality.
  ASSERT_TRUE(qor().setColorRGBA(block, "stroke/color", 0.25f, 0.5f, 0.75f, 1.0f).hasValue());
  EXPECT_EQ(qor().getColorRGBA(block, "stroke/color").value(), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
  EXPECT_EQ(errorIdOf(qor().getColorSpotName(block, "stroke/color")), "BLOCK.COLOR_NOT_IN_COLOR_SPACE");
  // Writing a spot colour changes the colour space of the property. The spot getters then succeed
  // and the sRGB getter fails, the reverse of the state just before.
  ASSERT_TRUE(qor().setColorSpot(block, "stroke/color", "Gold", 0.5f).hasValue());
  EXPECT_EQ(qor().getColorSpotName(block, "stroke/color").value(), "Gold");
  EXPECT_EQ(qor().getColorSpotTint(block, "stroke/color").value(), 0.5f);
  auto rgba = qor().getColorRGBA(block, "stroke/color");
  // Stops the test here on success, because error() is only meaningful on a failed result.
  ASSERT_FALSE(rgba.hasValue());
  EXPECT_EQ(stringParam(rgba.error(), "colorSpace"), "sRGB");

  // The range check comes before the block and the key.
  auto alpha = qor().setColorRGBA(kNeverIssued, "no/such", 0.0f, 0.0f, 0.0f, 1.5f);
  EXPECT_EQ(stringParam(alpha.error(), "component"), "Alpha");
  // NaN counts as out of range. Red is valid at 0.5, so the error names Green as the first
  // offending component.
  auto green = qor().setColorRGBA(block, "stroke/color", 0.5f, std::nanf(""), 0.0f, 1.0f);
  EXPECT_EQ(stringParam(green.error(), "component"), "Green");
  // A spot tint has the same range check as alpha and is reported under that component name.
  auto tint = qor().setColorSpot(block, "stroke/color", "Gold", 2.0f);
  EXPECT_EQ(tint.error().id(), "BLOCK.COLOR_COMPONENT_OUT_OF_RANGE");
  EXPECT_EQ(stringParam(tint.error(), "component"), "Alpha");
}

TEST_F(ColorAccessorsTest, GradientStopsByKeyAndDirectly) {
  const Block fill = qor().createFill("gradient/linear").value();
  const types::Color red = types::makeSRGBColor(1.0f, 0.0f, 0.0f, 1.0f);
  const std::vector<types::GradientColorStop> stops = {{0.0f, red}, {0.3f, red}, {1.0f, red}};
  ASSERT_TRUE(qor().setGradientColorStops(fill, "fill/gradient/colors", stops).hasValue());
  EXPECT_EQ(qor().getGradientColorStops(fill, "fill/gradient/colors").value(), stops);
  // The direct setter stores any list; the write by key checks it first.
  const std::vector<types::GradientColorStop> unsorted = {{0.8f, red}, {0.2f, red}};
  EXPECT_EQ(errorIdOf(qor().setGradientColorStops(fill, "fill/gradient/colors", unsorted)),
            "BLOCK.GRADIENT_COLOR_STOPS_NOT_SORTED");
  ASSERT_TRUE(setGradientColorStops(qor(), fill, unsorted).hasValue());
  // The stops come back in the order they were stored; reading does not sort them.
  EXPECT_EQ(getGradientColorStops(qor(), fill).value(), unsorted);
  // A live block without a gradient and an unknown id give different errors here.
  EXPECT_EQ(errorIdOf(getGradientColorStops(qor(), graphic())), "BLOCK.GRADIENT_COLOR_UNSUPPORTED");
  EXPECT_EQ(errorIdOf(getGradientColorStops(qor(), kNeverIssued)), "BLOCK.UNKNOWN");
  auto keys = qor().findAllProperties(fill).value();
  EXPECT_NE(std::find(keys.begin(), keys.end(), "fill/gradient/colors"), keys.end());
}

}  // namespace
}  // namespace qor::testing::appearance
