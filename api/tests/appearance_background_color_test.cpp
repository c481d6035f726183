// Background colour through the facade and by key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "api/qor.h"
#include "api/fills_effects/qor_fills_effects_background_color.h"
#include "api/tests/appearance_test_support.h"
#include "engine/model/types/component_values.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/types/color.h"

namespace qor::testing::appearance {
namespace {

// The helper writes straight to the registry because a plain graphic() block has no background
// colour, as the last test in the suite checks.
class BackgroundColorTest : public AppearanceTest {
 protected:
  Block withBackground() {
    const Block block = graphic();
    // Leaves a component holding only default values, which is the state the non-finite test
    // compares against.
    reg().emplaceOrReplace<types::BackgroundColor>(toEntity(block));
    return block;
  }
};

TEST_F(BackgroundColorTest, MembersRoundTripDirectlyAndByKey) {
  const Block block = withBackground();
  EXPECT_TRUE(qor().supportsBackgroundColor(block).value());
  ASSERT_TRUE(qor().setBackgroundColorEnabled(block, true).hasValue());
  // A negative padding is accepted and stored unchanged. Geometry is refused here for being
  // non-finite, not for its sign.
  ASSERT_TRUE(setBackgroundColorPaddingL(qor(), block, -3.0f).hasValue());
  ASSERT_TRUE(qor().setFloat(block, "backgroundColor/paddingTop", 2.0f).hasValue());
  ASSERT_TRUE(qor().setFloat(block, "backgroundColor/cornerRadius", 8.0f).hasValue());
  // Reading the component itself shows that the direct setters and the writes by key end up in the
  // same fields.
  const auto& stored = reg().get<types::BackgroundColor>(toEntity(block));
  EXPECT_TRUE(stored.enabled);
  EXPECT_EQ(stored.paddingLeft, -3.0f);
  EXPECT_EQ(stored.paddingTop, 2.0f);
  EXPECT_EQ(stored.cornerRadius, 8.0f);
  EXPECT_TRUE(qor().getBool(block, "backgroundColor/enabled").value());
  EXPECT_EQ(qor().getFloat(block, "backgroundColor/paddingLeft").value(), -3.0f);

  // A spot colour can be read back whole by key, but the RGBA getter has no sRGB components to
  // return and fails. Writing RGBA afterwards replaces the colour space too, so the direct getter
  // then returns an sRGB colour.
  const types::Color spot{types::ColorSpace::SpotColor, {}, "Ink", 0.5f, {}};
  ASSERT_TRUE(qor().setColor(block, "backgroundColor/color", spot).hasValue());
  EXPECT_EQ(qor().getColor(block, "backgroundColor/color").value(), spot);
  EXPECT_EQ(errorIdOf(qor().getBackgroundColorRGBA(block)), "BLOCK.COLOR_NOT_IN_COLOR_SPACE");
  ASSERT_TRUE(qor().setBackgroundColorRGBA(block, 0.0f, 1.0f, 0.0f, 1.0f).hasValue());
  EXPECT_EQ(getBackgroundColor(qor(), block).value(), types::makeSRGBColor(0.0f, 1.0f, 0.0f, 1.0f));
}

// Direct setters refuse non-finite paddings and radii as the by-key writes do.
TEST_F(BackgroundColorTest, NonFiniteGeometryIsRefused) {
  const Block block = withBackground();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  // NaN needs its own case: every ordered comparison with it is false, so a check for infinities
  // or limits alone could let it through.
  for (float value : {kInf, -kInf, std::nanf("")}) {
    EXPECT_EQ(errorIdOf(setBackgroundColorPaddingR(qor(), block, value)), "BLOCK.VALUE_NOT_FINITE");
    EXPECT_EQ(errorIdOf(setBackgroundColorCornerRadius(qor(), block, value)), "BLOCK.VALUE_NOT_FINITE");
    EXPECT_EQ(errorIdOf(qor().setFloat(block, "backgroundColor/paddingBottom", value)), "BLOCK.VALUE_NOT_FINITE");
  }
  // Comparing the whole component catches a partial write by any of the nine refused calls, three
  // for each value.
  EXPECT_EQ(reg().get<types::BackgroundColor>(toEntity(block)), types::BackgroundColor{});
}

TEST_F(BackgroundColorTest, BlocksWithoutTheComponentAndUnknownBlocks) {
  const Block block = graphic();
  EXPECT_FALSE(qor().supportsBackgroundColor(block).value());
  // Reading and writing report the absent component under different ids, so callers can't match on
  // a single one.
  EXPECT_EQ(errorIdOf(qor().isBackgroundColorEnabled(block)), "BLOCK.MISSING_REQUESTED_COMPONENT");
  EXPECT_EQ(errorIdOf(qor().setBackgroundColorEnabled(block, true)), "BLOCK.BACKGROUND_COLOR_UNSUPPORTED");
  EXPECT_EQ(errorIdOf(setBackgroundColorPaddingT(qor(), block, 1.0f)), "BLOCK.BACKGROUND_COLOR_UNSUPPORTED");
  EXPECT_EQ(errorIdOf(qor().supportsBackgroundColor(kNeverIssued)), "BLOCK.UNKNOWN");
  // Both the id and the red value of 1.5 are bad. The range error wins, so the components are
  // checked before the block is looked up.
  EXPECT_EQ(errorIdOf(qor().setBackgroundColorRGBA(kNeverIssued, 1.5f, 0.0f, 0.0f, 1.0f)),
            "BLOCK.COLOR_COMPONENT_OUT_OF_RANGE");
  auto listed = qor().findAllProperties(withBackground()).value();
  EXPECT_NE(std::find(listed.begin(), listed.end(), "backgroundColor/color"), listed.end());
  auto unlisted = qor().findAllProperties(block).value();
  EXPECT_EQ(std::find(unlisted.begin(), unlisted.end(), "backgroundColor/color"), unlisted.end());
}

}  // namespace
}  // namespace qor::testing::appearance
