// The defaults and value semantics of the asset records.
#include <gtest/gtest.h>

#include <limits>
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

}  // namespace
}  // namespace qor::assets
