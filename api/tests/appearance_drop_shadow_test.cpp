// Drop shadow through the facade: order of checks, value rules, sync.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/types/appearance.h"
#include "engine/types/color.h"

namespace qor::testing::appearance {
namespace {

// Calls by named method and by property key are mixed on one block, and the DropShadow component
// is read back, so both routes must end in the same record.
class DropShadowTest : public AppearanceTest {};

TEST_F(DropShadowTest, RoundTripsEveryMemberDirectlyAndByKey) {
  const Block block = graphic();
  ASSERT_TRUE(qor().supportsDropShadow(block).value());
  ASSERT_TRUE(qor().setDropShadowEnabled(block, true).hasValue());
  ASSERT_TRUE(qor().setDropShadowOffsetX(block, -1000.0f).hasValue());
  // Minus zero compares equal to zero, so it passes the rule that a blur radius must not be
  // negative.
  ASSERT_TRUE(qor().setDropShadowBlurRadiusY(block, -0.0f).hasValue());
  ASSERT_TRUE(qor().setFloat(block, "dropShadow/offset/y", 4.0f).hasValue());
  ASSERT_TRUE(qor().setBool(block, "dropShadow/clip", true).hasValue());
  // The colour is stored in its own colour space with its tint and alpha; nothing is converted on
  // the way in, so the whole value can be compared below.
  const types::Color cmyk{types::ColorSpace::CMYK, {0.1f, 0.2f, 0.3f, 0.4f}, {}, 0.5f, {}};
  ASSERT_TRUE(qor().setColor(block, "dropShadow/color", cmyk).hasValue());
  const auto shadow = reg().get<types::DropShadow>(toEntity(block));
  EXPECT_TRUE(shadow.enabled);
  EXPECT_EQ(shadow.xOffset, -1000.0f);
  EXPECT_EQ(shadow.yOffset, 4.0f);
  EXPECT_TRUE(shadow.clip);
  EXPECT_EQ(shadow.color, cmyk);
  EXPECT_EQ(qor().getFloat(block, "dropShadow/offset/x").value(), -1000.0f);
  EXPECT_TRUE(qor().getBool(block, "dropShadow/enabled").value());
  // The RGBA getter fails for a CMYK colour instead of converting it. Setting RGBA values replaces
  // the stored colour, after which the same getter works.
  EXPECT_EQ(errorIdOf(qor().getDropShadowColorRGBA(block)), "BLOCK.COLOR_NOT_IN_COLOR_SPACE");
  ASSERT_TRUE(qor().setDropShadowColorRGBA(block, 1.0f, 0.5f, 0.0f, 1.0f).hasValue());
  EXPECT_EQ(qor().getDropShadowColorRGBA(block).value(), (std::array<float, 4>{1.0f, 0.5f, 0.0f, 1.0f}));
}

TEST_F(DropShadowTest, ValueRulesAndTheirOrder) {
  const Block block = graphic();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // The negative number closest to zero: the blur check has to reject any value below zero,
  // without a tolerance.
  const float negativeSubnormal = -std::numeric_limits<float>::denorm_min();
  // The calls run while this array is initialised, top to bottom, so all four setters have failed
  // by the time the component is compared with its default.
  const struct {
    const char* name;
    std::string id;
  } cases[] = {
      {"offset x NaN", errorIdOf(qor().setDropShadowOffsetX(block, std::nanf("")))},
      {"offset y inf", errorIdOf(qor().setDropShadowOffsetY(block, -kInf))},
      {"blur x negative subnormal", errorIdOf(qor().setDropShadowBlurRadiusX(block, negativeSubnormal))},
      {"blur y inf", errorIdOf(qor().setDropShadowBlurRadiusY(block, kInf))},
  };
  const char* expected[] = {"BLOCK.SHADOW_X_OFFSET_INVALID", "BLOCK.SHADOW_Y_OFFSET_INVALID",
                            "BLOCK.SHADOW_X_BLUR_INVALID", "BLOCK.SHADOW_Y_BLUR_INVALID"};
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].id, expected[i]) << cases[i].name;
  // A rejected value must not reach the component, not even in part.
  EXPECT_EQ(reg().get<types::DropShadow>(toEntity(block)), types::DropShadow{});

  // Without the component: the value test first for offsets, the component
  // test before the colour test.
  const Block page2 = page;
  reg().remove<types::DropShadow>(toEntity(page2));
  EXPECT_FALSE(qor().supportsDropShadow(page2).value());
  EXPECT_EQ(errorIdOf(qor().setDropShadowOffsetX(page2, std::nanf(""))), "BLOCK.SHADOW_X_OFFSET_INVALID");
  EXPECT_EQ(errorIdOf(qor().setDropShadowColor(page2, types::makeSRGBColor(2.0f, 0.0f, 0.0f, 1.0f))),
            "BLOCK.DROP_SHADOWS_UNSUPPORTED");
  // Getters report the missing component under another id than the setters, which say that drop
  // shadows are unsupported.
  EXPECT_EQ(errorIdOf(qor().getDropShadowClip(page2)), "BLOCK.MISSING_REQUESTED_COMPONENT");
  // The RGBA setter tests the range of its numbers before it looks up the block: with both an
  // unknown id and an alpha of -0.5, the alpha is reported. The setter taking a whole colour, two
  // checks above, looks at the block first.
  EXPECT_EQ(errorIdOf(qor().setDropShadowColorRGBA(kNeverIssued, 0.0f, 0.0f, 0.0f, -0.5f)),
            "BLOCK.COLOR_COMPONENT_OUT_OF_RANGE");
  EXPECT_EQ(errorIdOf(qor().supportsDropShadow(kNeverIssued)), "BLOCK.UNKNOWN");
}

TEST_F(DropShadowTest, SyncedBlocksReceiveTheValueOnlyWhenTheyCarryTheComponent) {
  const Block block = graphic();
  designblocks::SyncedProperties sync;
  // The key has to be listed as outgoing for the setter to leave a change record on the block.
  sync.outgoing = {"dropShadow/offset/x"};
  reg().emplaceOrReplace<designblocks::SyncedProperties>(toEntity(block), sync);
  ASSERT_TRUE(qor().setDropShadowOffsetX(block, 7.0f).hasValue());
  const auto& dirty = reg().get<designblocks::DirtySyncProperties>(toEntity(block));
  ASSERT_TRUE(dirty.changes.contains("dropShadow/offset/x"));
  const Block other = graphic();
  // The record holds a function that applies the value to a target entity. The test calls it by
  // hand, with no sync pass in between.
  dirty.changes.at("dropShadow/offset/x")(services(), toEntity(other));
  EXPECT_EQ(reg().get<types::DropShadow>(toEntity(other)).xOffset, 7.0f);
  reg().remove<types::DropShadow>(toEntity(other));
  // The same change on a target without the component must do nothing; adding a drop shadow there
  // would give the block a feature it does not support.
  dirty.changes.at("dropShadow/offset/x")(services(), toEntity(other));
  EXPECT_FALSE(reg().allOf<types::DropShadow>(toEntity(other)));
}

}  // namespace
}  // namespace qor::testing::appearance
