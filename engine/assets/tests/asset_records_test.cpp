// The defaults and value semantics of the asset records.
#include <gtest/gtest.h>

#include <limits>
#include <variant>
#include <vector>

#include "engine/model/assets/asset_records.h"

namespace qor::assets {
namespace {

TEST(AssetRecords, Defaults) {
  const FindAssetsResult result;
  EXPECT_TRUE(result.assets.empty());
  EXPECT_EQ(result.currentPage, 0);
  EXPECT_EQ(result.nextPage, -1);
  EXPECT_EQ(result.total, 0);

  const FindAssetsQuery query;
  EXPECT_EQ(query.page, 0);
  EXPECT_EQ(query.perPage, 0);
  EXPECT_EQ(query.sortingOrder, AssetSortingOrder::None);
  EXPECT_FALSE(query.sortActiveFirst);
  EXPECT_FALSE(query.filter.has_value());

  const AssetFloatProperty f;
  EXPECT_EQ(f.min, std::numeric_limits<float>::lowest());
  EXPECT_EQ(f.max, std::numeric_limits<float>::max());
  EXPECT_EQ(f.step, 1.0f);
  const AssetDoubleProperty d;
  EXPECT_EQ(d.min, -1.7976931348623157e308);
  EXPECT_EQ(d.max, 1.7976931348623157e308);
  const AssetIntProperty i;
  EXPECT_EQ(i.min, -2147483647 - 1);
  EXPECT_EQ(i.max, 2147483647);
  EXPECT_EQ(i.step, 1);
  EXPECT_EQ(i.value, 0);

  const Font font;
  EXPECT_EQ(font.weight, 400);
  EXPECT_EQ(AssetFixedSize{}.designUnit, types::DesignUnit::Pixel);
}

TEST(AssetRecords, AssignmentFollowsTheSource) {
  FindAssetResult target;
  target.payload.color = AssetRGBColor{1, 0, 0};
  FindAssetResult source;
  source.payload.properties = std::vector<AssetProperty>{AssetBooleanProperty{"p", true, false}};
  target = source;
  EXPECT_FALSE(target.payload.color.has_value());
  ASSERT_TRUE(target.payload.properties.has_value());
  EXPECT_EQ(*target.payload.properties, *source.payload.properties);

  std::vector<AssetProperty> properties{AssetDoubleProperty{"a"}, AssetIntProperty{"b"}};
  properties[0] = AssetEnumProperty{"e", "x", "y", {"x", "y"}};
  EXPECT_EQ(properties[0].index(), 3u);
  EXPECT_EQ(properties[1].index(), 5u);
  EXPECT_EQ(std::get<AssetIntProperty>(properties[1]).property, "b");
}

// The parts few assets give are boxed: a copy is the asset's own, a box
// left at the default holds nothing and reads as the default, and equality
// sees the values, not whether a box was made.
TEST(AssetRecords, BoxedPartsCopyAndCompareAsValues) {
  AssetDefinition original;
  original.id = "a";
  original.payload.edit().color = AssetRGBColor{1, 0, 0};
  original.credits = AssetResultCredits{"Ann", "https://ann"};

  AssetDefinition copy = original;
  copy.payload.edit().color = AssetRGBColor{0, 1, 0};
  copy.credits.edit().url = "https://bob";
  EXPECT_EQ(std::get<AssetRGBColor>(*original.payload->color), (AssetRGBColor{1, 0, 0}));
  EXPECT_EQ(original.credits->url, "https://ann");
  EXPECT_NE(copy, original);
  copy = original;
  EXPECT_EQ(copy, original);

  AssetDefinition plain;
  EXPECT_FALSE(plain.payload->color.has_value());
  EXPECT_EQ(plain.license->name, "");
  EXPECT_FALSE(plain.utm.held());
  plain.utm = AssetResultUTM{};
  EXPECT_FALSE(plain.utm.held());
  AssetDefinition edited;
  edited.utm.edit();  // made, left at the default
  EXPECT_TRUE(edited.utm.held());
  EXPECT_EQ(edited, plain);
  plain.utm = AssetResultUTM{"s", ""};
  EXPECT_TRUE(plain.utm.held());
  EXPECT_NE(edited, plain);
}

// A source keeps one record for each of its assets (a million or more from
// a large definition document): the parts few assets give stay out of it.
TEST(AssetRecords, AnAssetRecordStaysSmall) {
  EXPECT_LE(sizeof(AssetDefinition), 128u) << "an unboxed payload alone takes " << sizeof(AssetPayload);
}

}  // namespace
}  // namespace qor::assets
