// Opacity, blend mode and stroke through the facade: value and order of
// checks, the style step, the line rules and synchronisation records.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/types/component_values.h"
#include "engine/types/appearance.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;
using types::StrokeCap;
using types::StrokeStyle;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Fixture for opacity, blend mode and stroke. Its helpers set up and read the synchronisation
// components directly, and can take the stroke away from a block.
class AppearanceOpacityStrokeTest : public AppearanceTest {
 protected:
  // Lists `keys` as outgoing on the block so that its writes are recorded.
  void syncOutgoing(Block block, std::set<std::string> keys) {
    // Starts from an empty component and replaces the one on the block, so keys listed by an
    // earlier call are gone afterwards.
    db::SyncedProperties sync;
    sync.outgoing = std::move(keys);
    reg().emplaceOrReplace<db::SyncedProperties>(toEntity(block), sync);
  }
  std::set<std::string> recordedKeys(Block block) {
    std::set<std::string> keys;
    // A block without the component has nothing recorded, which gives an empty set and not a
    // failure.
    if (const auto* dirty = reg().tryGet<db::DirtySyncProperties>(toEntity(block))) {
      for (const auto& [key, apply] : dirty->changes) keys.insert(key);
    }
    return keys;
  }
  void replay(Block source, const std::string& key, Block target) {
    // Each recorded change is a callable stored under its key, taking the services and the target
    // entity. Running it directly leaves out the facade and its checks. The key must have been
    // recorded before.
    reg().get<db::DirtySyncProperties>(toEntity(source)).changes.at(key)(services(), toEntity(target));
  }
  // Returns a reference to the stored component. A test that compares before and after has to copy
  // it first.
  const types::Stroke& stroke(Block block) { return reg().get<types::Stroke>(toEntity(block)); }
  Block strokeless() {
    const Block block = graphic();
    // Removing the component is what makes a block count as having no stroke; the block itself
    // stays valid.
    reg().remove<types::Stroke>(toEntity(block));
    return block;
  }
};

// ---- Opacity ----

TEST_F(AppearanceOpacityStrokeTest, OpacityAcceptsExactlyTheUnitRange) {
  const Block block = graphic();
  const float subnormal = std::numeric_limits<float>::denorm_min();
  // Both bounds are inclusive. The smallest subnormal and negative zero are also accepted and must
  // come back without being flushed or normalised.
  for (const float value : {0.25f, 0.0f, 1.0f, subnormal, -0.0f}) {
    ASSERT_TRUE(qor().setOpacity(block, value).hasValue()) << value;
    const float stored = qor().getOpacity(block).value();
    EXPECT_EQ(stored, value);
    // Negative zero compares equal to zero, so only the sign bit shows that it was kept.
    EXPECT_EQ(std::signbit(stored), std::signbit(value));
  }
  // A stored value that is none of the refused ones, so the last check in the loop can tell a
  // refused write from one that got through or was clamped.
  ASSERT_TRUE(qor().setOpacity(block, 0.5f).hasValue());
  // 1.0000001f rounds to the next float above 1, about 1.00000012, so the upper bound has no
  // tolerance.
  for (const float value : {1.0000001f, -0.0001f, kInf, -kInf, kNaN}) {
    const auto refused = qor().setOpacity(block, value);
    ASSERT_EQ(errorIdOf(refused), "BLOCK.VALUE_NOT_FINITE_IN_UNIT_RANGE") << value;
    const ErrorArg* arg = paramOf(refused.error(), "value");
    // The parameter is a variant; std::get in the next line throws if it holds another type than
    // double.
    ASSERT_TRUE(arg != nullptr && std::holds_alternative<double>(*arg));
    const double reported = std::get<double>(*arg);
    // NaN is not equal to itself, so it needs a check of its own.
    if (std::isnan(value)) {
      EXPECT_TRUE(std::isnan(reported));
    } else {
      // Widening a float to double is exact, so the reported number must match without tolerance.
      EXPECT_EQ(reported, static_cast<double>(value));
    }
    EXPECT_EQ(qor().getOpacity(block).value(), 0.5f);
  }
}

// Each call below breaks two rules where it can, and the error that comes back shows which test
// runs first.
TEST_F(AppearanceOpacityStrokeTest, OpacityChecksScopeThenValueThenComponent) {
  const Block plain = graphic();
  const Block bare = graphic();
  reg().remove<types::Opacity>(toEntity(bare));

  EXPECT_TRUE(qor().supportsOpacity(plain).value());
  EXPECT_FALSE(qor().supportsOpacity(bare).value());
  // The getter and the setter report a missing component with different errors.
  EXPECT_EQ(errorIdOf(qor().getOpacity(bare)), "BLOCK.MISSING_REQUESTED_COMPONENT");
  // The value is out of range and the component is missing. The value error wins; with 0.5 in the
  // next line the component test is reached.
  EXPECT_EQ(errorIdOf(qor().setOpacity(bare, 2.0f)), "BLOCK.VALUE_NOT_FINITE_IN_UNIT_RANGE");
  EXPECT_EQ(errorIdOf(qor().setOpacity(bare, 0.5f)), "BLOCK.OPACITY_UNSUPPORTED");
  EXPECT_FALSE(reg().allOf<types::Opacity>(toEntity(bare)));

  enforceScopes();
  settings().globalScopes.layer.opacity = types::GlobalScopeState::Deny;
  // The value 2.0 is also invalid, so the scope error shows that permission is tested before the
  // value.
  const auto denied = qor().setOpacity(plain, 2.0f);
  ASSERT_EQ(errorIdOf(denied), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(stringParam(denied.error(), "scope"), "layer/opacity");
  // Here the component is missing as well as the permission, and permission is again reported
  // first.
  EXPECT_EQ(errorIdOf(qor().setOpacity(bare, 0.5f)), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(qor().getOpacity(plain).value(), 1.0f);
}

TEST_F(AppearanceOpacityStrokeTest, OpacityWriteAlwaysUpdatesAndIsNeverSynchronised) {
  const Block block = graphic();
  // Opacity is listed as outgoing, so the empty record at the end comes from the write itself and
  // not from a missing entry in the list.
  syncOutgoing(block, {"opacity"});
  AppearanceSignalCounter<types::Opacity> counter(reg());
  ASSERT_TRUE(qor().setOpacity(block, 1.0f).hasValue());  // the stored value
  EXPECT_EQ(counter.updated(), 1);
  EXPECT_TRUE(recordedKeys(block).empty());
}

// ---- Blend mode ----

TEST_F(AppearanceOpacityStrokeTest, BlendModeChecksComponentBeforeScope) {
  // The order is the reverse of opacity's: a missing blend mode is reported before a denied scope.
  const Block block = graphic();
  EXPECT_TRUE(qor().supportsBlendMode(block).value());
  EXPECT_EQ(qor().getBlendMode(block).value(), types::BlendMode::Normal);
  ASSERT_TRUE(qor().setBlendMode(block, types::BlendMode::Multiply).hasValue());
  EXPECT_EQ(qor().getBlendMode(block).value(), types::BlendMode::Multiply);

  const Block bare = graphic();
  reg().remove<types::BlendMode>(toEntity(bare));
  EXPECT_FALSE(qor().supportsBlendMode(bare).value());
  EXPECT_EQ(errorIdOf(qor().getBlendMode(bare)), "BLOCK.BLEND_MODE_UNSUPPORTED");

  enforceScopes();
  settings().globalScopes.layer.blendMode = types::GlobalScopeState::Deny;
  // Both the component and the permission are missing; the component error shows which is tested
  // first.
  EXPECT_EQ(errorIdOf(qor().setBlendMode(bare, types::BlendMode::Screen)), "BLOCK.BLEND_MODE_UNSUPPORTED");
  const auto denied = qor().setBlendMode(block, types::BlendMode::Screen);
  ASSERT_EQ(errorIdOf(denied), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(stringParam(denied.error(), "scope"), "layer/blendMode");
  // Multiply was written before the scope was denied, and the refused Screen must not replace it.
  EXPECT_EQ(qor().getBlendMode(block).value(), types::BlendMode::Multiply);
}

TEST_F(AppearanceOpacityStrokeTest, BlendModeIsRecordedAndReplayedOnlyOnBlocksThatHaveOne) {
  const Block source = graphic();
  const Block receiver = graphic();
  const Block bare = graphic();
  reg().remove<types::BlendMode>(toEntity(bare));

  // Not listed: nothing recorded.
  ASSERT_TRUE(qor().setBlendMode(source, types::BlendMode::Darken).hasValue());
  // The write succeeded, but a key that is not listed as outgoing leaves no record.
  EXPECT_TRUE(recordedKeys(source).empty());

  syncOutgoing(source, {"blend/mode"});
  AppearanceSignalCounter<types::BlendMode> counter(reg());
  // Writing Darken over Darken still raises an update and still records the key: neither step
  // compares old and new values.
  ASSERT_TRUE(qor().setBlendMode(source, types::BlendMode::Darken).hasValue());  // unchanged value
  EXPECT_EQ(counter.updated(), 1);
  ASSERT_EQ(recordedKeys(source), (std::set<std::string>{"blend/mode"}));
  replay(source, "blend/mode", receiver);
  // The target has no blend mode, so the replay must skip it and not add the component.
  replay(source, "blend/mode", bare);
  EXPECT_EQ(qor().getBlendMode(receiver).value(), types::BlendMode::Darken);
  EXPECT_FALSE(reg().allOf<types::BlendMode>(toEntity(bare)));
}

TEST_F(AppearanceOpacityStrokeTest, UnknownBlocksFailEveryOperation) {
  for (const Block id : {destroyedBlock(), kNeverIssued}) {
    // Some of the calls carry values that are invalid too, such as opacity 2.0, width -1 and a NaN
    // dash. They still report the unknown block, so that test comes before the value tests.
    const std::string results[] = {
        errorIdOf(qor().supportsOpacity(id)),          errorIdOf(qor().getOpacity(id)),
        errorIdOf(qor().setOpacity(id, 2.0f)),         errorIdOf(qor().supportsBlendMode(id)),
        errorIdOf(qor().getBlendMode(id)),             errorIdOf(qor().setBlendMode(id, types::BlendMode::Hue)),
        errorIdOf(QOR::hasStroke(scene(), id)),        errorIdOf(qor().getStrokeEnabled(id)),
        errorIdOf(qor().setStrokeEnabled(id, true)),   errorIdOf(qor().setStrokeWidth(id, -1.0f)),
        errorIdOf(qor().getStrokeWidth(id)),           errorIdOf(qor().setStrokeStyle(id, StrokeStyle::Dotted)),
        errorIdOf(qor().setStrokeDashArray(id, {kNaN})), errorIdOf(qor().getStrokeColorRGBA(id)),
    };
    for (const auto& result : results) EXPECT_EQ(result, "BLOCK.UNKNOWN");
    // Overprint differs from the calls above: for an id that is no block it reports the missing
    // stroke, not the unknown block.
    EXPECT_EQ(errorIdOf(qor().setStrokeOverprint(id, true)), "BLOCK.STROKE_MISSING");
    EXPECT_EQ(errorIdOf(qor().getStrokeOverprint(id)), "BLOCK.STROKE_MISSING");
  }
}

// ---- Stroke ----

TEST_F(AppearanceOpacityStrokeTest, StrokeWidthIsTestedBeforePresenceButAfterBlockAndScope) {
  const Block block = graphic();
  const Block bare = strokeless();
  // Zero is a valid width, in contrast to negative numbers. Negative zero passes as well, since it
  // is not less than zero.
  for (const float width : {0.0f, -0.0f, 2.5f, std::numeric_limits<float>::denorm_min()}) {
    ASSERT_TRUE(qor().setStrokeWidth(block, width).hasValue());
    EXPECT_EQ(qor().getStrokeWidth(block).value(), width);
    // Read from the component, because the equality check above cannot tell the two zeros apart.
    EXPECT_EQ(std::signbit(stroke(block).width), std::signbit(width));
  }
  ASSERT_TRUE(qor().setStrokeWidth(block, 3.0f).hasValue());
  for (const float width : {-1.0f, kNaN, kInf, -kInf}) {
    EXPECT_EQ(errorIdOf(qor().setStrokeWidth(block, width)), "BLOCK.STROKE_WIDTH_INVALID");
    // The block has no stroke, yet the width error is reported: the value is tested before the
    // presence of a stroke. A valid width on the same block gets the presence error below.
    EXPECT_EQ(errorIdOf(qor().setStrokeWidth(bare, width)), "BLOCK.STROKE_WIDTH_INVALID");
  }
  EXPECT_EQ(qor().getStrokeWidth(block).value(), 3.0f);
  EXPECT_EQ(errorIdOf(qor().setStrokeWidth(bare, 1.0f)), "BLOCK.STROKES_UNSUPPORTED");

  enforceScopes();
  settings().globalScopes.stroke.change = types::GlobalScopeState::Deny;
  // The width is invalid too, so this shows that the scope is tested before the value.
  const auto denied = qor().setStrokeWidth(block, -1.0f);
  ASSERT_EQ(errorIdOf(denied), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(stringParam(denied.error(), "scope"), "stroke/change");
  EXPECT_EQ(errorIdOf(qor().setStrokeEnabled(block, true)), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(errorIdOf(qor().setStrokeOverprint(block, true)), "BLOCK.SCOPE_PERMISSION_DENIED");
  // For overprint the order is different: the missing stroke is reported although the scope is
  // denied.
  EXPECT_EQ(errorIdOf(qor().setStrokeOverprint(bare, true)), "BLOCK.STROKE_MISSING");
}

// Colour, dash array and dash offset test for a stroke first and for the value second, while width
// does it the other way round.
TEST_F(AppearanceOpacityStrokeTest, ValueTestsOfColourAndDashesComeAfterPresence) {
  const Block block = graphic();
  const Block bare = strokeless();
  const types::Color tooBright = types::makeSRGBColor(1.5f, 0.0f, 0.0f, 1.0f);
  // Each of these three values is invalid, but on a block without a stroke it is the missing
  // stroke that is reported.
  EXPECT_EQ(errorIdOf(qor().setStrokeColor(bare, tooBright)), "BLOCK.STROKES_UNSUPPORTED");
  EXPECT_EQ(errorIdOf(qor().setStrokeDashArray(bare, {kNaN})), "BLOCK.STROKES_UNSUPPORTED");
  EXPECT_EQ(errorIdOf(qor().setStrokeDashOffset(bare, kInf)), "BLOCK.STROKES_UNSUPPORTED");

  // This must be a copy. A reference to the stored stroke would make the comparison below compare
  // the component with itself and always pass.
  const types::Stroke before = stroke(block);
  EXPECT_EQ(errorIdOf(qor().setStrokeColor(block, tooBright)), "BLOCK.COLOR_COMPONENT_OUT_OF_RANGE");
  // One bad entry refuses the whole array; the valid 1.0 before it is not stored either.
  EXPECT_EQ(errorIdOf(qor().setStrokeDashArray(block, {1.0f, kNaN})), "BLOCK.STROKE_DASH_ARRAY_INVALID");
  EXPECT_EQ(errorIdOf(qor().setStrokeDashArray(block, {kInf})), "BLOCK.STROKE_DASH_ARRAY_INVALID");
  EXPECT_EQ(errorIdOf(qor().setStrokeDashOffset(block, kNaN)), "BLOCK.STROKE_DASH_OFFSET_INVALID");
  EXPECT_EQ(errorIdOf(qor().setStrokeDashOffset(block, -kInf)), "BLOCK.STROKE_DASH_OFFSET_INVALID");
  EXPECT_EQ(stroke(block), before);

  // Zero and negative entries, an empty pattern and negative offsets pass;
  // the style is never touched by a dash write. An empty pattern on a
  // stroke that is not Solid is its style's pattern at the stroke's width,
  // which a load of the stroke would give it; on a Solid one it stays empty.
  struct DashWrite {
    StrokeStyle style;
    std::vector<float> dashes;
    std::vector<float> stored;
  };
  // The filled-in patterns are for width 3: Dotted gives 0 and 2 x 3 = 6, LongDashed gives 4 x 3 =
  // 12 twice.
  const DashWrite writes[] = {
      {StrokeStyle::Dotted, {-3.0f, 0.0f}, {-3.0f, 0.0f}},
      {StrokeStyle::Dotted, {}, {0.0f, 6.0f}},
      {StrokeStyle::LongDashed, {}, {12.0f, 12.0f}},
      {StrokeStyle::Solid, {}, {}},
  };
  // The width has to be set before the loop, because the patterns that replace an empty array are
  // computed from it.
  ASSERT_TRUE(qor().setStrokeWidth(block, 3.0f).hasValue());
  for (const auto& write : writes) {
    // The style write fills in its own pattern, so the dash write has to follow it. In the other
    // order the style would overwrite the array under test.
    ASSERT_TRUE(qor().setStrokeStyle(block, write.style).hasValue());
    ASSERT_TRUE(qor().setStrokeDashArray(block, write.dashes).hasValue());
    EXPECT_EQ(qor().getStrokeDashArray(block).value(), write.stored);
    EXPECT_EQ(qor().getStrokeStyle(block).value(), write.style);
  }
  ASSERT_TRUE(qor().setStrokeDashOffset(block, -5.5f).hasValue());
  EXPECT_EQ(qor().getStrokeDashOffset(block).value(), -5.5f);

  const types::Color colour = types::makeSRGBColor(0.1f, 0.2f, 0.3f, 0.4f);
  ASSERT_TRUE(qor().setStrokeColor(block, colour).hasValue());
  EXPECT_EQ(qor().getStrokeColor(block).value(), colour);
  EXPECT_EQ(qor().getStrokeColorRGBA(block).value(), (std::array<float, 4>{0.1f, 0.2f, 0.3f, 0.4f}));
}

// A style write is a one-time step: it stores a dash pattern computed from the current width,
// together with caps that suit it. Nothing ties the pattern to the width afterwards.
TEST_F(AppearanceOpacityStrokeTest, StyleSetsPatternAndCapsFromTheWidthAtThatMoment) {
  struct Case {
    StrokeStyle style;
    std::vector<float> dashes;  // at width 4
    StrokeCap cap;
  };
  // A round cap adds half the width at each end of a dash. At width 4, DashedRound's 4 and 12
  // therefore show as 8 drawn and 8 free, like Dashed. Dotted's zero-length dash shows as a dot 4
  // wide with a gap of 4, and LongDashedRound's 12 and 20 show as 16 and 16, like LongDashed.
  const Case cases[] = {
      {StrokeStyle::Dashed, {8.0f, 8.0f}, StrokeCap::Butt},
      {StrokeStyle::DashedRound, {4.0f, 12.0f}, StrokeCap::Round},
      {StrokeStyle::Dotted, {0.0f, 8.0f}, StrokeCap::Round},
      {StrokeStyle::LongDashed, {16.0f, 16.0f}, StrokeCap::Butt},
      {StrokeStyle::LongDashedRound, {12.0f, 20.0f}, StrokeCap::Round},
      {StrokeStyle::Solid, {}, StrokeCap::Butt},
  };
  const Block block = graphic();
  ASSERT_TRUE(qor().setStrokeWidth(block, 4.0f).hasValue());
  // Square is the cap of none of the styles, so any field that a style write misses, or should
  // leave alone, stands out.
  ASSERT_TRUE(qor().setStrokeCap(block, StrokeCap::Square).hasValue());
  for (const auto& c : cases) {
    ASSERT_TRUE(qor().setStrokeStyle(block, c.style).hasValue());
    EXPECT_EQ(qor().getStrokeStyle(block).value(), c.style);
    EXPECT_EQ(qor().getStrokeDashArray(block).value(), c.dashes);
    // The style sets four caps: start, end, dash start and dash end. The general cap is not among
    // them and stays Square through all the rounds.
    EXPECT_EQ(qor().getStrokeStartCap(block).value(), c.cap);
    EXPECT_EQ(qor().getStrokeEndCap(block).value(), c.cap);
    EXPECT_EQ(qor().getStrokeDashStartCap(block).value(), c.cap);
    EXPECT_EQ(qor().getStrokeDashEndCap(block).value(), c.cap);
    EXPECT_EQ(qor().getStrokeCap(block).value(), StrokeCap::Square);
  }

  // The pattern is not recomputed when the width changes later.
  ASSERT_TRUE(qor().setStrokeWidth(block, 2.0f).hasValue());
  ASSERT_TRUE(qor().setStrokeStyle(block, StrokeStyle::Dashed).hasValue());
  // Dashed at width 2 gave 2 x 2 = 4 for both entries. Had the pattern followed the new width, it
  // would now be 20 and 20.
  ASSERT_TRUE(qor().setStrokeWidth(block, 10.0f).hasValue());
  EXPECT_EQ(qor().getStrokeDashArray(block).value(), (std::vector<float>{4.0f, 4.0f}));
}

TEST_F(AppearanceOpacityStrokeTest, CapWritesTouchTheirOwnFields) {
  const Block block = graphic();
  // The dash caps are set to Round before the general cap, so that the following Square write
  // would show if it reached them.
  ASSERT_TRUE(qor().setStrokeDashStartCap(block, StrokeCap::Round).hasValue());
  ASSERT_TRUE(qor().setStrokeDashEndCap(block, StrokeCap::Round).hasValue());
  ASSERT_TRUE(qor().setStrokeCap(block, StrokeCap::Square).hasValue());
  EXPECT_EQ(qor().getStrokeCap(block).value(), StrokeCap::Square);
  // Writing the general cap also writes the start and end caps, but not the dash caps.
  EXPECT_EQ(qor().getStrokeStartCap(block).value(), StrokeCap::Square);
  EXPECT_EQ(qor().getStrokeEndCap(block).value(), StrokeCap::Square);
  EXPECT_EQ(qor().getStrokeDashStartCap(block).value(), StrokeCap::Round);
  EXPECT_EQ(qor().getStrokeDashEndCap(block).value(), StrokeCap::Round);

  ASSERT_TRUE(qor().setStrokeStartCap(block, StrokeCap::Butt).hasValue());
  // Writing the start cap also changes the general cap, while the end cap keeps Square.
  EXPECT_EQ(qor().getStrokeCap(block).value(), StrokeCap::Butt);
  EXPECT_EQ(qor().getStrokeEndCap(block).value(), StrokeCap::Square);
  ASSERT_TRUE(qor().setStrokeEndCap(block, StrokeCap::Round).hasValue());
  // The end cap has no such link: writing it leaves the general cap and the start cap at Butt.
  EXPECT_EQ(qor().getStrokeCap(block).value(), StrokeCap::Butt);
  EXPECT_EQ(qor().getStrokeStartCap(block).value(), StrokeCap::Butt);

  ASSERT_TRUE(qor().setStrokePosition(block, types::StrokePosition::Outer).hasValue());
  EXPECT_EQ(qor().getStrokePosition(block).value(), types::StrokePosition::Outer);
  ASSERT_TRUE(qor().setStrokeCornerGeometry(block, types::StrokeCornerGeometry::Bevel).hasValue());
  EXPECT_EQ(qor().getStrokeCornerGeometry(block).value(), types::StrokeCornerGeometry::Bevel);
}

TEST_F(AppearanceOpacityStrokeTest, EnabledFlagAndPresence) {
  const Block block = graphic();
  ASSERT_TRUE(qor().setStrokeEnabled(block, true).hasValue());
  ASSERT_TRUE(qor().setStrokeWidth(block, 6.0f).hasValue());
  // A copy taken while the stroke is enabled. With just the flag changed, it must equal the stored
  // stroke after disabling, which covers every compared field and not only the width.
  types::Stroke expected = stroke(block);
  ASSERT_TRUE(qor().setStrokeEnabled(block, false).hasValue());
  expected.enabled = false;
  EXPECT_EQ(stroke(block), expected);
  EXPECT_FALSE(qor().getStrokeEnabled(block).value());
  EXPECT_EQ(qor().getStrokeWidth(block).value(), 6.0f);
  // A disabled stroke is still present: hasStroke looks at whether the block has one, not at the
  // flag.
  EXPECT_TRUE(QOR::hasStroke(scene(), block).value());

  const Block bare = strokeless();
  EXPECT_FALSE(QOR::hasStroke(scene(), bare).value());
  // Getters and setters report a missing stroke with different errors.
  EXPECT_EQ(errorIdOf(qor().getStrokeEnabled(bare)), "BLOCK.MISSING_REQUESTED_COMPONENT");
  EXPECT_EQ(errorIdOf(qor().getStrokeDashArray(bare)), "BLOCK.MISSING_REQUESTED_COMPONENT");
  EXPECT_EQ(errorIdOf(qor().setStrokeEnabled(bare, true)), "BLOCK.STROKES_UNSUPPORTED");
  EXPECT_EQ(errorIdOf(qor().setStrokeCap(bare, StrokeCap::Round)), "BLOCK.STROKES_UNSUPPORTED");
  // Neither of the refused setters may have added a stroke to the block.
  EXPECT_FALSE(reg().allOf<types::Stroke>(toEntity(bare)));
}

// Any of these colours can be stored as a stroke colour, but the RGBA getter does not convert: it
// fails unless the colour is sRGB.
TEST_F(AppearanceOpacityStrokeTest, RgbaNeedsAnSrgbColour) {
  const Block block = graphic();
  types::Color cmyk;
  cmyk.colorSpace = types::ColorSpace::CMYK;
  cmyk.components = {0.1f, 0.2f, 0.3f, 0.4f};
  types::Color spot;
  spot.colorSpace = types::ColorSpace::SpotColor;
  spot.spotColorName = "Gold";
  spot.tint = 0.5f;
  for (const auto& colour : {cmyk, spot}) {
    ASSERT_TRUE(qor().setStrokeColor(block, colour).hasValue());
    const auto rgba = qor().getStrokeColorRGBA(block);
    ASSERT_EQ(errorIdOf(rgba), "BLOCK.COLOR_NOT_IN_COLOR_SPACE");
    // The parameter names the colour space the getter needs, not the one the colour has.
    EXPECT_EQ(stringParam(rgba.error(), "colorSpace"), "sRGB");
    EXPECT_EQ(qor().getStrokeColor(block).value(), colour);
  }
}

TEST_F(AppearanceOpacityStrokeTest, OverprintLivesWithTheFillFlag) {
  const Block block = graphic();
  // Without the component the getter answers false and, as the next line checks, does not create
  // it.
  EXPECT_FALSE(qor().getStrokeOverprint(block).value());
  ASSERT_FALSE(reg().allOf<db::OverprintProps>(toEntity(block)));
  ASSERT_TRUE(qor().setStrokeOverprint(block, true).hasValue());
  // The first member is the fill flag and the second the stroke flag. The first write creates the
  // component with the fill flag off.
  EXPECT_EQ(reg().get<db::OverprintProps>(toEntity(block)), (db::OverprintProps{false, true}));
  EXPECT_TRUE(qor().getStrokeOverprint(block).value());

  // The fill flag is switched on directly, so the next stroke write has a neighbouring value it
  // could destroy by replacing the whole component.
  reg().patch<db::OverprintProps>(toEntity(block), [](db::OverprintProps& p) { p.fill = true; });
  ASSERT_TRUE(qor().setStrokeOverprint(block, false).hasValue());
  EXPECT_EQ(reg().get<db::OverprintProps>(toEntity(block)), (db::OverprintProps{true, false}));

  const Block bare = strokeless();
  EXPECT_EQ(errorIdOf(qor().getStrokeOverprint(bare)), "BLOCK.STROKE_MISSING");
  EXPECT_EQ(errorIdOf(qor().setStrokeOverprint(bare, true)), "BLOCK.STROKE_MISSING");
  // A refused write on a block without a stroke must not leave the component behind.
  EXPECT_FALSE(reg().allOf<db::OverprintProps>(toEntity(bare)));
}

// On a block with a line shape the stroke width also becomes the block's height. Other blocks keep
// theirs.
TEST_F(AppearanceOpacityStrokeTest, WidthSetsTheHeightOfALineOnly) {
  const Block line = graphic();
  ASSERT_TRUE(qor().setShape(line, qor().createShape("line").value()).hasValue());
  const Block box = graphic();
  ASSERT_TRUE(qor().setHeight(box, 50.0f).hasValue());

  ASSERT_TRUE(qor().setStrokeWidth(line, 7.0f).hasValue());
  ASSERT_TRUE(qor().setStrokeWidth(box, 7.0f).hasValue());
  EXPECT_EQ(qor().getHeight(line).value(), 7.0f);
  EXPECT_EQ(qor().getHeight(box).value(), 50.0f);
}

TEST_F(AppearanceOpacityStrokeTest, ColourOnALineSwitchesOffANonSolidFill) {
  struct Case {
    const char* fillType;
    bool enabledAfter;
  };
  const Case cases[] = {{"//velmar.qor/fill/image", false}, {"//velmar.qor/fill/color", true}};
  for (const auto& c : cases) {
    const Block block = graphic();
    ASSERT_TRUE(qor().setFill(block, detached(c.fillType)).hasValue());
    ASSERT_TRUE(qor().setFillEnabled(block, true).hasValue());
    // The marker is added by hand after the fill is set and enabled, so the block counts as a line
    // when the colour is written.
    reg().emplaceOrReplace<db::LineOriginMarker>(toEntity(block));
    ASSERT_TRUE(qor().setStrokeColor(block, types::makeSRGBColor(0.0f, 0.0f, 1.0f, 1.0f)).hasValue());
    // The image fill is switched off by the stroke colour write, while the colour fill stays
    // enabled.
    EXPECT_EQ(qor().isFillEnabled(block).value(), c.enabledAfter) << c.fillType;
  }
  // Not a line: the fill stays on.
  const Block plain = graphic();
  ASSERT_TRUE(qor().setFill(plain, detached("//velmar.qor/fill/image")).hasValue());
  ASSERT_TRUE(qor().setFillEnabled(plain, true).hasValue());
  ASSERT_TRUE(qor().setStrokeColor(plain, types::makeSRGBColor(0.0f, 0.0f, 1.0f, 1.0f)).hasValue());
  EXPECT_TRUE(qor().isFillEnabled(plain).value());
}

// For each stroke property this checks three things: no record without a listed key, a record
// under exactly its own key when listed, and a replay that brings another block to the same
// stroke.
TEST_F(AppearanceOpacityStrokeTest, StrokeWritesRecordTheirKeyAndReplayWithoutChecks) {
  const Block source = graphic();
  struct Case {
    const char* key;
    std::function<bool()> write;
  };
  // All the writes act on the same source, so changes build up from case to case. Each case must
  // write something the source does not hold yet, or the check for a difference in the loop fails.
  const Case cases[] = {
      {"stroke/enabled", [&] { return qor().setStrokeEnabled(source, true).hasValue(); }},
      {"stroke/color", [&] { return qor().setStrokeColor(source, types::makeSRGBColor(1, 0, 0, 1)).hasValue(); }},
      {"stroke/width", [&] { return qor().setStrokeWidth(source, 3.0f).hasValue(); }},
      {"stroke/style", [&] { return qor().setStrokeStyle(source, StrokeStyle::Dashed).hasValue(); }},
      {"stroke/position", [&] { return qor().setStrokePosition(source, types::StrokePosition::Inner).hasValue(); }},
      {"stroke/cornerGeometry",
       [&] { return qor().setStrokeCornerGeometry(source, types::StrokeCornerGeometry::Round).hasValue(); }},
      {"stroke/cap", [&] { return qor().setStrokeCap(source, StrokeCap::Square).hasValue(); }},
      {"stroke/startCap", [&] { return qor().setStrokeStartCap(source, StrokeCap::Round).hasValue(); }},
      {"stroke/endCap", [&] { return qor().setStrokeEndCap(source, StrokeCap::Round).hasValue(); }},
      {"stroke/dashStartCap", [&] { return qor().setStrokeDashStartCap(source, StrokeCap::Square).hasValue(); }},
      {"stroke/dashEndCap", [&] { return qor().setStrokeDashEndCap(source, StrokeCap::Square).hasValue(); }},
      {"stroke/dashArray", [&] { return qor().setStrokeDashArray(source, {1.0f, 2.0f, 3.0f}).hasValue(); }},
      {"stroke/dashOffset", [&] { return qor().setStrokeDashOffset(source, 1.5f).hasValue(); }},
  };
  for (const auto& c : cases) {
    // The receiver starts from the source's stroke before the change, so the
    // replay must make them equal again.
    const Block receiver = graphic();
    reg().replace<types::Stroke>(toEntity(receiver), stroke(source));
    // Listed under another key only: nothing is recorded.
    syncOutgoing(source, {"stroke/none"});
    // Drops what the previous round recorded, so the checks below see only this round's keys.
    reg().remove<db::DirtySyncProperties>(toEntity(source));
    ASSERT_TRUE(c.write()) << c.key;
    EXPECT_TRUE(recordedKeys(source).empty()) << c.key;

    syncOutgoing(source, {c.key});
    // The write runs a second time with the same value, now with its key listed. It has to be
    // recorded although nothing changes in the stroke.
    ASSERT_TRUE(c.write()) << c.key;
    // Guards the replay check: if the two strokes were already equal here, a replay that did
    // nothing would pass.
    ASSERT_NE(stroke(receiver), stroke(source)) << c.key;
    ASSERT_EQ(recordedKeys(source), (std::set<std::string>{c.key}));

    // The replay copies the change onto the receiver even with scopes denied.
    enforceScopes();
    settings().globalScopes.stroke.change = types::GlobalScopeState::Deny;
    // The same change through the facade would be refused at this point; the recorded callable
    // does not ask for the scope.
    replay(source, c.key, receiver);
    // The next round writes through the facade again and needs the permission back, since
    // enforcement itself stays on.
    settings().globalScopes.stroke.change = types::GlobalScopeState::Allow;
    EXPECT_EQ(stroke(receiver), stroke(source)) << c.key;
    replay(source, c.key, strokeless());  // skipped, no crash
  }
}

// A replayed style runs the style step on the receiver and does not copy the source's pattern. A
// replayed width applies the line rule as well.
TEST_F(AppearanceOpacityStrokeTest, ReplayedStyleUsesTheReceiversWidthAndWidthReplayShapesALine) {
  const Block source = graphic();
  syncOutgoing(source, {"stroke/style", "stroke/width"});
  ASSERT_TRUE(qor().setStrokeWidth(source, 1.0f).hasValue());
  ASSERT_TRUE(qor().setStrokeStyle(source, StrokeStyle::LongDashed).hasValue());
  // LongDashed at width 1 is 4 x 1 for both entries.
  EXPECT_EQ(qor().getStrokeDashArray(source).value(), (std::vector<float>{4.0f, 4.0f}));

  const Block receiver = graphic();
  ASSERT_TRUE(qor().setStrokeWidth(receiver, 3.0f).hasValue());
  replay(source, "stroke/style", receiver);
  // 4 x 3 = 12, from the receiver's own width. Copying the source's dashes would give 4 and 4.
  EXPECT_EQ(qor().getStrokeDashArray(receiver).value(), (std::vector<float>{12.0f, 12.0f}));

  // A line without a stroke record still takes the width as its height.
  const Block line = graphic();
  ASSERT_TRUE(qor().setShape(line, qor().createShape("line").value()).hasValue());
  // The shape stays a line; only the stroke goes, so the replay has no width field to write but
  // still has a height to set.
  reg().remove<types::Stroke>(toEntity(line));
  replay(source, "stroke/width", line);
  // 1.0 is the width written on the source at the start, carried in the recorded change.
  EXPECT_EQ(qor().getHeight(line).value(), 1.0f);
}

}  // namespace
}  // namespace qor::testing::appearance
