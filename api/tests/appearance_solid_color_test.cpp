// Solid fill colours through the facade: the colour-value functions, the
// sRGB member pair and the colour reaching synced blocks.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "api/qor.h"
#include "api/fills_effects/qor_fills_effects_fill.h"
#include "api/tests/appearance_test_support.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/types/component_values.h"
#include "engine/types/color.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

class AppearanceSolidColorTest : public AppearanceTest {
 protected:
  // EXPECT_TRUE is used because the fatal ASSERT macros need a function that returns void.
  Block graphicWithFill(const std::string& type) {
    const Block block = graphic();
    EXPECT_TRUE(qor().setFill(block, detached(type)).hasValue());
    return block;
  }
  // Reads the stored colour straight from the registry, past the facade's getters, so a setter can
  // be checked on its own. The block must have a fill that carries SolidColor; a gradient fill or
  // one stripped of its record does not qualify.
  types::Color solidOf(Block block) {
    return reg().get<db::SolidColor>(toEntity(qor().getFill(block).value())).value;
  }
  // The four components differ from one another and the tint is not 1, so a swapped component or a
  // lost tint breaks the comparison.
  static types::Color cmyk() {
    types::Color color;
    color.colorSpace = types::ColorSpace::CMYK;
    color.components = {0.1f, 0.2f, 0.3f, 0.4f};
    color.tint = 0.5f;
    return color;
  }
};

TEST_F(AppearanceSolidColorTest, RoundTripThroughBothForms) {
  const Block block = graphicWithFill("//velmar.qor/fill/color");
  // These four values are exact in binary floating point, so the test can compare with == and
  // needs no tolerance.
  ASSERT_TRUE(qor().setFillSolidColor(block, 0.0f, 0.25f, 0.5f, 1.0f).hasValue());
  EXPECT_EQ(qor().getFillSolidColor(block).value(), (std::array<float, 4>{0.0f, 0.25f, 0.5f, 1.0f}));
  EXPECT_EQ(solidOf(block), types::makeSRGBColor(0.0f, 0.25f, 0.5f, 1.0f));

  // The free functions take any colour as it is.
  types::Color wide = types::makeSRGBColor(2.0f, -1.0f, 0.5f, 1.0f);
  // The red of 2 and the green of -1 lie outside the 0 to 1 range that the member setter insists
  // on, yet they must come back unchanged.
  ASSERT_TRUE(setFillSolidColor(qor(), block, wide).hasValue());
  EXPECT_EQ(getFillSolidColor(qor(), block).value(), wide);
  ASSERT_TRUE(setFillSolidColor(qor(), block, cmyk()).hasValue());
  EXPECT_EQ(getFillSolidColor(qor(), block).value(), cmyk());
  // The member getter can only hand out four sRGB floats and does not convert, so a stored CMYK
  // colour is an error. The colorSpace parameter names the space that was asked for, not the one
  // that was found.
  const auto asSRGB = qor().getFillSolidColor(block);
  ASSERT_EQ(errorIdOf(asSRGB), "BLOCK.COLOR_NOT_IN_COLOR_SPACE");
  EXPECT_EQ(stringParam(asSRGB.error(), "colorSpace"), "sRGB");
}

TEST_F(AppearanceSolidColorTest, MemberSetterChecksTheRangeFirst) {
  struct Case {
    std::array<float, 4> rgba;
    const char* component;  // nullptr: accepted
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Both ends of the range, 0 and 1, are accepted. With a red of -0.1 and a green of 1.5 the error
  // names Red, so the first bad component in red, green, blue, alpha order wins. NaN compares
  // false with everything, so a check written as "below 0 or above 1" would let it through; it has
  // to be refused too.
  const Case cases[] = {
      {{0.0f, 1.0f, 0.0f, 1.0f}, nullptr},   {{0.5f, 1.5f, 0.5f, 1.0f}, "Green"},
      {{-0.1f, 1.5f, 0.5f, 1.0f}, "Red"},    {{0.5f, 0.5f, 1.01f, 1.0f}, "Blue"},
      {{0.5f, 0.5f, 0.5f, nan}, "Alpha"},
  };
  const Block block = graphicWithFill("//velmar.qor/fill/color");
  const Block destroyed = destroyedBlock();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.component ? c.component : "accepted");
    const auto& v = c.rgba;
    const auto result = qor().setFillSolidColor(block, v[0], v[1], v[2], v[3]);
    if (c.component == nullptr) {
      EXPECT_TRUE(result.hasValue());
      EXPECT_EQ(solidOf(block), types::makeSRGBColor(v[0], v[1], v[2], v[3]));
      // An accepted colour on the destroyed block gives the block's own error. This shows that the
      // range error expected for the same block further down is a matter of order.
      EXPECT_EQ(errorIdOf(qor().setFillSolidColor(destroyed, v[0], v[1], v[2], v[3])), "BLOCK.FILL_MISSING");
      continue;
    }
    ASSERT_EQ(errorIdOf(result), "BLOCK.COLOR_COMPONENT_OUT_OF_RANGE");
    EXPECT_EQ(stringParam(result.error(), "component"), c.component);
    // The range comes before the block.
    const auto onDestroyed = qor().setFillSolidColor(destroyed, v[0], v[1], v[2], v[3]);
    ASSERT_EQ(errorIdOf(onDestroyed), "BLOCK.COLOR_COMPONENT_OUT_OF_RANGE");
    EXPECT_EQ(stringParam(onDestroyed.error(), "component"), c.component);
  }
  // The accepted colour comes first in the table and the refused ones after it, so the fill must
  // still hold that first colour. A new accepted row would change the value expected here.
  EXPECT_EQ(solidOf(block), types::makeSRGBColor(0.0f, 1.0f, 0.0f, 1.0f));
}

TEST_F(AppearanceSolidColorTest, OtherFillsAreRefusedWithoutChange) {
  const Block gradient = graphicWithFill("//velmar.qor/fill/gradient/linear");
  const Block stale = graphicWithFill("//velmar.qor/fill/color");
  const Block dead = detached("//velmar.qor/fill/color");
  designblocks::DesignBlockActions::destroyBlock(services(), toEntity(dead));
  // The fill reference is written past setFill to point at a destroyed block, a state the test
  // builds by hand. It must be answered like a fill of the wrong type and not like a missing fill.
  reg().patch<db::Fill>(toEntity(stale), [dead](db::Fill& f) { f.value = toEntity(dead); });

  for (const Block block : {gradient, stale}) {
    SCOPED_TRACE(block);
    EXPECT_EQ(errorIdOf(setFillSolidColor(qor(), block, types::makeSRGBColor(1, 0, 0, 1))),
              "BLOCK.FILL_SET_SOLID_COLOR_WRONG_TYPE");
    EXPECT_EQ(errorIdOf(getFillSolidColor(qor(), block)), "BLOCK.FILL_GET_SOLID_COLOR_WRONG_TYPE");
    EXPECT_EQ(errorIdOf(qor().getFillSolidColor(block)), "BLOCK.FILL_GET_SOLID_COLOR_WRONG_TYPE");
  }
  // A refused write must not leave a colour record on the gradient.
  EXPECT_FALSE(reg().allOf<db::SolidColor>(toEntity(qor().getFill(gradient).value())));

  // A colour fill block without its colour record.
  const Block bare = graphicWithFill("//velmar.qor/fill/color");
  // The fill's type is still right and only its record is gone, so the error differs from the
  // wrong-type one.
  reg().remove<db::SolidColor>(toEntity(qor().getFill(bare).value()));
  EXPECT_EQ(errorIdOf(getFillSolidColor(qor(), bare)), "BLOCK.FILL_NO_SOLID_COLOR");

  const Block destroyed = destroyedBlock();
  EXPECT_EQ(errorIdOf(setFillSolidColor(qor(), destroyed, cmyk())), "BLOCK.FILL_MISSING");
  EXPECT_EQ(errorIdOf(getFillSolidColor(qor(), destroyed)), "BLOCK.FILL_MISSING");
  EXPECT_EQ(errorIdOf(qor().getFillSolidColor(destroyed)), "BLOCK.FILL_MISSING");
}

TEST_F(AppearanceSolidColorTest, OwnColourRecordsAreWrittenWithoutSync) {
  const Block text = graphic();
  reg().emplace<db::Text>(toEntity(text));
  reg().emplace<types::FillColor>(toEntity(text));
  db::SyncedProperties sync;
  // The key is listed as outgoing on purpose. Without it, the missing DirtySyncProperties at the
  // end would prove nothing about the path that writes the block's own FillColor.
  sync.outgoing = {"fill/color/value"};
  reg().emplace<db::SyncedProperties>(toEntity(text), sync);

  ASSERT_TRUE(setFillSolidColor(qor(), text, cmyk()).hasValue());
  EXPECT_EQ(reg().get<types::FillColor>(toEntity(text)).value, cmyk());
  EXPECT_EQ(getFillSolidColor(qor(), text).value(), cmyk());
  EXPECT_FALSE(reg().allOf<db::DirtySyncProperties>(toEntity(text)));
}

TEST_F(AppearanceSolidColorTest, WrittenColoursReachSyncedSolidFillsOnly) {
  const Block source = graphicWithFill("//velmar.qor/fill/color");
  const Block solidTarget = graphicWithFill("//velmar.qor/fill/color");
  const Block gradientTarget = graphicWithFill("//velmar.qor/fill/gradient/linear");
  const Block noFill = detached("//velmar.qor/group");

  db::SyncedProperties withoutKey;
  // The first half syncs an unrelated property, so writing the colour must not queue a change.
  withoutKey.outgoing = {"opacity"};
  reg().emplace<db::SyncedProperties>(toEntity(source), withoutKey);
  ASSERT_TRUE(qor().setFillSolidColor(source, 0.2f, 0.4f, 0.6f, 1.0f).hasValue());
  EXPECT_FALSE(reg().allOf<db::DirtySyncProperties>(toEntity(source)));

  db::SyncedProperties withKey;
  withKey.outgoing = {"fill/color/value"};
  // The component is already on the entity from the first half, hence replace and not emplace.
  reg().replace<db::SyncedProperties>(toEntity(source), withKey);
  const types::Color red = types::makeSRGBColor(1.0f, 0.0f, 0.0f, 1.0f);
  ASSERT_TRUE(setFillSolidColor(qor(), source, red).hasValue());
  ASSERT_TRUE(reg().allOf<db::DirtySyncProperties>(toEntity(source)));
  const auto& changes = reg().get<db::DirtySyncProperties>(toEntity(source)).changes;
  ASSERT_TRUE(changes.contains("fill/color/value"));

  // A queued change is a callable filed under its property key; it takes the services and the
  // target entity. The test calls it directly, so no sync pass is needed.
  const auto apply = changes.at("fill/color/value");
  apply(services(), toEntity(solidTarget));
  apply(services(), toEntity(gradientTarget));
  apply(services(), toEntity(noFill));
  EXPECT_EQ(solidOf(solidTarget), red);
  // The gradient must not gain a colour record. The group without a fill has nothing to compare;
  // there the call just has to return.
  EXPECT_FALSE(reg().allOf<db::SolidColor>(toEntity(qor().getFill(gradientTarget).value())));
}

TEST_F(AppearanceSolidColorTest, ColourSpaceNamesComeFromReflection) {
  EXPECT_EQ(getColorSpaceName(types::ColorSpace::sRGB), "sRGB");
  EXPECT_EQ(getColorSpaceName(types::ColorSpace::CMYK), "CMYK");
  EXPECT_EQ(getColorSpaceName(types::ColorSpace::SpotColor), "SpotColor");
  // A value outside the enumerators gives a fixed text and no error.
  EXPECT_EQ(getColorSpaceName(static_cast<types::ColorSpace>(9)), "Value not reflected.");
}

TEST_F(AppearanceSolidColorTest, ScopeIsCheckedBeforeAnyWrite) {
  const Block block = graphicWithFill("//velmar.qor/fill/color");
  const types::Color before = solidOf(block);
  enforceScopes();
  settings().globalScopes.fill.change = types::GlobalScopeState::Deny;
  // The four values are in range and the fill is solid, so the denied scope is the one reason left
  // to refuse.
  const auto denied = qor().setFillSolidColor(block, 0.5f, 0.5f, 0.5f, 0.5f);
  ASSERT_EQ(errorIdOf(denied), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(stringParam(denied.error(), "scope"), "fill/change");
  EXPECT_EQ(solidOf(block), before);
  // Reading is not bound to the fill/change scope and still works while writing is denied. The
  // components x, y, z and w come back as red, green, blue and alpha.
  EXPECT_EQ(qor().getFillSolidColor(block).value(),
            (std::array<float, 4>{before.components.x, before.components.y, before.components.z, before.components.w}));
}

}  // namespace
}  // namespace qor::testing::appearance
