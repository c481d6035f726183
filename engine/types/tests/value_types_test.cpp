#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

#include "engine/types/appearance.h"
#include "engine/types/color.h"
#include "engine/types/enums.h"
#include "engine/types/gradient.h"
#include "engine/types/scopes.h"
#include "engine/types/value_types.h"

namespace qor::types {
namespace {

// Numbers that documents and reflection store; several differ from the
// order a reader would guess.
static_assert(std::is_same_v<std::underlying_type_t<ColorSpace>, std::uint8_t>);
static_assert(std::is_same_v<std::underlying_type_t<ExifOrientation>, std::uint32_t>);
static_assert(std::is_same_v<std::underlying_type_t<StrokeStyle>, std::uint32_t>);
static_assert(std::is_same_v<std::underlying_type_t<core::EditorRole>, std::uint8_t>);
static_assert(std::is_same_v<std::underlying_type_t<FillValue::FillType>, std::uint8_t>);
static_assert(static_cast<int>(HorizontalTextAlignment::Auto) == 4);
static_assert(static_cast<int>(HorizontalTextAlignment::Center) == 2);
static_assert(static_cast<int>(HorizontalContentFillAlignment::Center) == 1);
static_assert(static_cast<int>(VerticalTextAlignment::Center) == 2);
static_assert(static_cast<int>(VerticalContentFillAlignment::Bottom) == 2);
static_assert(static_cast<int>(ExifOrientation::RightMirrored) == 7);
static_assert(static_cast<int>(StrokeStyle::Solid) == 5);
static_assert(static_cast<int>(core::EditorRole::Presenter) == 3);
static_assert(sizeof(Scopes::Text) + sizeof(Scopes::Fill) + sizeof(Scopes::Stroke) + sizeof(Scopes::Shape) +
                  sizeof(Scopes::Layer) + sizeof(Scopes::Appearance) + sizeof(Scopes::Lifecycle) +
                  sizeof(Scopes::Editor) ==
              29);

TEST(ValueTypesTest, DefaultsOfTheRecords) {
  const Color color;
  EXPECT_EQ(color.colorSpace, ColorSpace::sRGB);
  EXPECT_EQ(color.components, (math::Vec4<float>{0, 0, 0, 0}));
  EXPECT_EQ(color.tint, 1.0f);
  EXPECT_TRUE(color.spotColorName.empty());
  EXPECT_TRUE(color.externalReference.empty());

  EXPECT_EQ(Crop{}, (Crop{1.0f, 1.0f, 0.0f, 0.0f, 0.0f}));

  const Stroke stroke;
  EXPECT_FALSE(stroke.enabled);
  EXPECT_EQ(stroke.color, makeSRGBColor(0.67f, 0.67f, 0.67f, 1.0f));
  EXPECT_EQ(stroke.width, 4.0f);
  EXPECT_EQ(stroke.style, StrokeStyle::Solid);
  EXPECT_EQ(stroke.cornerGeometry, StrokeCornerGeometry::Miter);
  EXPECT_TRUE(stroke.dashArray.empty());

  const DropShadow shadow;
  EXPECT_EQ(shadow.color, makeSRGBColor(0.0f, 0.0f, 0.0f, 0.25f));
  EXPECT_EQ(shadow.xOffset, 1.7677669525146484f);
  EXPECT_EQ(shadow.yBlurRadius, 1.0f);

  const LinearGradient linear;
  EXPECT_EQ(linear.colorStops, defaultColorStops());
  EXPECT_EQ(linear.endPoint, glm::vec2(1.0f, 1.0f));
  EXPECT_EQ(RadialGradient{}.radius, 1.0f);
}

TEST(ValueTypesTest, ColoursDifferInAnyField) {
  const Color base = makeSRGBColor(0.1f, 0.2f, 0.3f, 1.0f);
  Color other = base;
  other.externalReference = "ref";
  EXPECT_NE(base, other);
  other = base;
  other.tint = 0.5f;
  EXPECT_NE(base, other);
  EXPECT_EQ(base, makeSRGBColor(0.1f, 0.2f, 0.3f, 1.0f));
}

TEST(ValueTypesTest, SourceSetKeepsOneSourcePerWidthInWidthOrder) {
  SourceSet set;
  set.insert(Source{"b", 200, 10});
  set.insert(Source{"a", 100, 10});
  set.insert(Source{"c", 200, 99});
  ASSERT_EQ(set.size(), 2u);
  EXPECT_EQ(set.begin()->uri, "a");
  EXPECT_EQ(std::next(set.begin())->uri, "b");
}

}  // namespace
}  // namespace qor::types
