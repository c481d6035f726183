// Position and size through the facade: check order and error ids, the
// three modes, group scaling and the records left for synced blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "api/tests/geometry_test_support.h"
#include "engine/assets/asset_registry.h"
#include "engine/designblocks/actions/appearance_actions.h"
#include "engine/designblocks/actions/grouping.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/enums.h"

namespace qor::testing {
namespace {


// Calls the position and size setters and getters of the facade on blocks of an 800 by 600 page
// and checks both the returned error ids and the layout components left in the registry. Tests
// with many variants loop over a table whose rows carry lambdas that prepare a block, call the
// facade or check the outcome. Rows of one test share the fixture's settings and registry, so the
// loops build new blocks and, where scopes are denied, reset the scope settings first. Position
// and Size can be read straight after a setter, while frames and global boxes are read after
// api->update() has laid the scene out.
class PositionSizeTest : public GeometryTest {};

// Each setter reports the first failing check of its own order.
TEST_F(PositionSizeTest, SettersReportTheFirstFailingCheck) {
  // A row with two causes of refusal fixes the order between two checks, because the expected id
  // tells which one answered. A row with a single cause shows just that the check exists and which
  // id it gives.
  struct Case {
    std::string name;
    std::function<void(PositionSizeTest&, Block)> prepare;  // on a laid-out graphic
    bool useFill;
    std::function<QORResult<void>(QOR&, Block)> call;
    std::string expected;
  };
  // denyLayerScope both switches the scope gate on and sets the scope to Deny, and both settings
  // outlast the row. The loop below therefore resets them before each preparation.
  const auto denyMove = [](PositionSizeTest& t, Block) { t.denyLayerScope(&types::GlobalScopes::Layer::move); };
  const auto denyResize = [](PositionSizeTest& t, Block) { t.denyLayerScope(&types::GlobalScopes::Layer::resize); };
  // Two causes at once: the Relative type leaves the place to the parent, and the tag locks the
  // block. The row that uses this expects BLOCK.POSITION_PARENT_CONTROLLED, so the placement type
  // must be tested ahead of the lock.
  const auto relativeAndLocked = [](PositionSizeTest& t, Block b) {
    t.reg().patch<layout::Position>(toEntity(b), [](layout::Position& p) { p.type = layout::PositionType::Relative; });
    t.lock(b);
  };
  // With the lock and the denial both in place, setPositionX must answer BLOCK.POSITION_LOCKED:
  // the position setter looks at the lock first.
  const auto lockedAndDeniedMove = [](PositionSizeTest& t, Block b) {
    t.lock(b);
    t.denyLayerScope(&types::GlobalScopes::Layer::move);
  };
  // The same pair for the resize scope gives the opposite result: setWidth must answer with the
  // scope error, so here the scope is tested ahead of the lock. Giving the two setters one common
  // check order would break one of the two rows.
  const auto lockedAndDeniedResize = [](PositionSizeTest& t, Block b) {
    t.lock(b);
    t.denyLayerScope(&types::GlobalScopes::Layer::resize);
  };
  // Rows that are refused for their value, block type or id need no preparation. They still need a
  // callable, since calling an empty std::function throws.
  const auto none = [](PositionSizeTest&, Block) {};
  // The last row ignores the block it is handed and passes 0xFFFFFFFF instead. Its graphic is
  // still created, so the comparison after the call also shows that an unknown id moves no
  // bystander.
  const std::vector<Case> cases = {
      {"NaN x before the type check", none, true, [](QOR& q, Block b) { return q.setPositionX(b, kNaN); },
       "EDITOR.VALUE_NOT_FINITE"},
      {"render block has no position", none, true, [](QOR& q, Block b) { return q.setPositionY(b, 5.0f); },
       "BLOCK.TYPE_NO_POSITION"},
      {"render block has no position mode", none, true,
       [](QOR& q, Block b) { return q.setPositionXMode(b, PositionMode::Percent); }, "BLOCK.TYPE_NO_POSITION"},
      {"parent control before the lock", relativeAndLocked, false,
       [](QOR& q, Block b) { return q.setPositionX(b, 5.0f); }, "BLOCK.POSITION_PARENT_CONTROLLED"},
      {"lock before the scopes", lockedAndDeniedMove, false, [](QOR& q, Block b) { return q.setPositionX(b, 5.0f); },
       "BLOCK.POSITION_LOCKED"},
      {"move scope denied", denyMove, false, [](QOR& q, Block b) { return q.setPositionY(b, 5.0f); },
       "BLOCK.SCOPE_PERMISSION_DENIED"},
      {"move scope denied for a mode", denyMove, false,
       [](QOR& q, Block b) { return q.setPositionYMode(b, PositionMode::Absolute); }, "BLOCK.SCOPE_PERMISSION_DENIED"},
      {"NaN width before scope and type", denyResize, true, [](QOR& q, Block b) { return q.setWidth(b, kInf, false); },
       "EDITOR.VALUE_NOT_FINITE"},
      {"render block has no size", none, true, [](QOR& q, Block b) { return q.setHeight(b, 5.0f, false); },
       "BLOCK.TYPE_NO_SIZE"},
      {"resize scope before the lock", lockedAndDeniedResize, false,
       [](QOR& q, Block b) { return q.setWidth(b, 5.0f, false); }, "BLOCK.SCOPE_PERMISSION_DENIED"},
      {"locked block is not resized", [](PositionSizeTest& t, Block b) { t.lock(b); }, false,
       [](QOR& q, Block b) { return q.setHeight(b, 5.0f, true); }, "BLOCK.TRANSFORM_LOCKED_RESIZE"},
      {"locked block keeps its size mode", [](PositionSizeTest& t, Block b) { t.lock(b); }, false,
       [](QOR& q, Block b) { return q.setWidthMode(b, SizeMode::Auto); }, "BLOCK.TRANSFORM_LOCKED_RESIZE"},
      {"render block has no size mode", none, true,
       [](QOR& q, Block b) { return q.setHeightMode(b, SizeMode::Percent); }, "BLOCK.TYPE_NO_SIZE"},
      {"null id", none, false, [](QOR& q, Block) { return q.setPositionX(0xFFFFFFFFu, 1.0f); }, "BLOCK.UNKNOWN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A denial from an earlier row would otherwise still be active and could answer in place of
    // the check that this row is about.
    settings().debug.enforceScopesInAPIs = false;
    settings().globalScopes = types::GlobalScopes{};
    // A new target for each row keeps locks and placement types of earlier rows out of this one.
    const Block target = c.useFill ? fillBlock() : graphicAt(page, 10.0f, 20.0f, 100.0f, 50.0f);
    // Runs after the settings reset, which would wipe out a denial made here, and before the
    // position is recorded, so that the patched placement type is part of the state compared
    // later.
    c.prepare(*this, target);
    // Holds a copy, because positionOf returns a reference into the registry and comparing that
    // with itself after the call would prove nothing. A target without a Position component yields
    // nullopt and skips the comparison.
    const auto before = reg().tryGet<layout::Position>(toEntity(target)) ? std::optional(positionOf(target))
                                                                          : std::nullopt;
    auto result = c.call(qor(), target);
    EXPECT_EQ(idOf(result), c.expected);
    if (before) {
      EXPECT_EQ(positionOf(target), *before) << "a refused call changed the position";
    }
  }
}

TEST_F(PositionSizeTest, ErrorsCarryTheirParameters) {
  const Block fill = fillBlock();
  auto typeError = qor().setPositionX(fill, 1.0f);
  ASSERT_FALSE(typeError.hasValue());
  EXPECT_EQ(textParam(typeError.error(), "type"), "//velmar.qor/fill/color");

  // The value is given as a float and read back as a double. Infinity survives that conversion
  // exactly, sign included, so plain equality is enough. numberParam yields nullopt for a
  // parameter stored as any other type, hence the has_value check before the dereference.
  auto notFinite = qor().setWidth(fill, -kInf, false);
  ASSERT_FALSE(notFinite.hasValue());
  ASSERT_TRUE(numberParam(notFinite.error(), "value").has_value());
  EXPECT_EQ(*numberParam(notFinite.error(), "value"), -std::numeric_limits<double>::infinity());

  const Block block = graphicAt(page, 0.0f, 0.0f, 10.0f, 10.0f);
  // The gate stays on until the end of the test, so the two refusals that concern no scope come
  // first.
  denyLayerScope(&types::GlobalScopes::Layer::move);
  auto denied = qor().setPositionX(block, 1.0f);
  ASSERT_FALSE(denied.hasValue());
  EXPECT_EQ(textParam(denied.error(), "scope"), "layer/move");
  // The whole text is compared, with the scope name already filled in, so a change of wording in
  // the message has to be made here too.
  EXPECT_EQ(messageOfError(denied.error()),
            "Modification of this block's position is not allowed. Missing scope: \"layer/move\"");
}

// The setter writes the number in the unit the edge already has: 42 lands as design units on the x
// axis, and 0.25 lands as a percentage on y once the mode has been switched.
TEST_F(PositionSizeTest, SetPositionWritesTheEdgeByItsUnit) {
  const Block block = graphicAt(page, 10.0f, 20.0f, 100.0f, 50.0f);
  // A right edge that would otherwise pull the block is dropped.
  reg().patch<layout::Position>(toEntity(block),
                                [](layout::Position& p) { p.right = layout::LayoutValue::designUnits(3.0f); });
  ASSERT_TRUE(qor().setPositionX(block, 42.0f).hasValue());
  EXPECT_EQ(positionOf(block).left, layout::LayoutValue::designUnits(42.0f));
  EXPECT_EQ(positionOf(block).right.unit, layout::LayoutUnit::Undefined);
  EXPECT_EQ(qor().getPositionX(block).value(), 42.0f);

  // Under Percent the value is a fraction of the parent.
  ASSERT_TRUE(qor().setPositionYMode(block, PositionMode::Percent).hasValue());
  // The mode change kept the old number, leaving the top at percent(20), and this write replaces
  // it with 0.25. The mode has to come first, as the value takes its meaning from the unit found
  // on the edge.
  ASSERT_TRUE(qor().setPositionY(block, 0.25f).hasValue());
  EXPECT_EQ(positionOf(block).top, layout::LayoutValue::percent(0.25f));
  // Lays the page out again so that the frame reflects the new edge: 0.25 of the page's height of
  // 600 puts the block at 150.
  api->update();
  EXPECT_FLOAT_EQ(frameOf(block).origin.y, 150.0f);
}

// A mode change swaps the unit and leaves the number alone, so 100 design units become
// percent(100), which means a hundred times the parent and not the same place expressed as a
// fraction. Auto is the exception: it clears the number to 0, and the old value is lost.
TEST_F(PositionSizeTest, PositionModesMapOntoUnitsWithoutConverting) {
  struct Case {
    PositionMode mode;
    layout::LayoutValue expectedLeft;
    float expectedX;
  };
  const std::vector<Case> cases = {
      {PositionMode::Percent, layout::LayoutValue::percent(100.0f), 100.0f},
      {PositionMode::Absolute, layout::LayoutValue::designUnits(100.0f), 100.0f},
      {PositionMode::Auto, layout::LayoutValue::undefined(), 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Every row starts from 100 design units. Reusing one block would start a later row from
    // whatever the previous mode left behind. The y value of 7 differs from x, so a write to the
    // wrong axis would show.
    const Block block = graphicAt(page, 100.0f, 7.0f, 10.0f, 10.0f);
    ASSERT_TRUE(qor().setPositionXMode(block, c.mode).hasValue());
    EXPECT_EQ(positionOf(block).left, c.expectedLeft);
    EXPECT_EQ(positionOf(block).left.value, c.expectedX);
    EXPECT_EQ(qor().getPositionX(block).value(), c.expectedX);
    EXPECT_EQ(qor().getPositionXMode(block).value(), c.mode);
    // The other axis is untouched.
    EXPECT_EQ(positionOf(block).top, layout::LayoutValue::designUnits(7.0f));
    EXPECT_EQ(qor().getPositionYMode(block).value(), PositionMode::Absolute);
  }
}

TEST_F(PositionSizeTest, RelativePlacementReadsAsAutoOnBothAxes) {
  const Block block = graphicAt(page, 5.0f, 6.0f, 10.0f, 10.0f);
  reg().patch<layout::Position>(toEntity(block), [](layout::Position& p) { p.type = layout::PositionType::Relative; });
  // The mode getters look at the placement type before the unit: the left edge still holds 5
  // design units, yet both axes read as Auto. The value getter does not follow suit and goes on
  // returning the stored 5.
  EXPECT_EQ(qor().getPositionXMode(block).value(), PositionMode::Auto);
  EXPECT_EQ(qor().getPositionYMode(block).value(), PositionMode::Auto);
  EXPECT_EQ(qor().getPositionX(block).value(), 5.0f);
}

// Fixes an order that differs between the axes. On a locked group asked for Percent, the x setter
// reports the lock while the y setter reports the group rule.
TEST_F(PositionSizeTest, GroupModeAndLockAreTestedInAxisOrder) {
  const Block group = createBlockIn("//velmar.qor/group", page);
  lock(group);
  EXPECT_EQ(idOf(qor().setPositionXMode(group, PositionMode::Percent)), "BLOCK.POSITION_LOCKED");
  EXPECT_EQ(idOf(qor().setPositionYMode(group, PositionMode::Percent)), "BLOCK.GROUP_ABSOLUTE_ONLY");
  // With the lock gone, the x setter gets as far as the group rule. Auto is refused there just as
  // Percent is, and Absolute is the mode a group accepts.
  reg().remove<designblocks::TransformLockedTag>(toEntity(group));
  EXPECT_EQ(idOf(qor().setPositionXMode(group, PositionMode::Auto)), "BLOCK.GROUP_ABSOLUTE_ONLY");
  EXPECT_TRUE(qor().setPositionYMode(group, PositionMode::Absolute).hasValue());
}

TEST_F(PositionSizeTest, BlocksOutsideTheSceneArePlacedAndSized) {
  const Block block = detachedGraphic();
  // Without the component the getter has nothing to read and fails, whereas the setter that
  // follows creates it. Neither the position nor the size setter asks for the block to be attached
  // to a scene.
  reg().remove<layout::Position>(toEntity(block));
  EXPECT_EQ(idOf(qor().getPositionX(block)), "BLOCK.NO_POSITION");
  ASSERT_TRUE(qor().setPositionX(block, 3.0f).hasValue());
  EXPECT_EQ(qor().getPositionX(block).value(), 3.0f);
  // The new Position had just its x edge written, so the y axis has no unit and reads as Auto.
  EXPECT_EQ(qor().getPositionYMode(block).value(), PositionMode::Auto);
  ASSERT_TRUE(qor().setWidth(block, 30.0f, false).hasValue());
  EXPECT_EQ(qor().getWidth(block).value(), 30.0f);
}

TEST_F(PositionSizeTest, SetPositionDropsTheAutomaticPlacement) {
  const Block block = graphicAt(page, 0.0f, 0.0f, 10.0f, 10.0f);
  reg().emplace<designblocks::NeedsFreeLayoutAutoPositionTag>(toEntity(block));
  // Writing one axis is enough to remove the tag, although x has not been set through the facade.
  ASSERT_TRUE(qor().setPositionY(block, 1.0f).hasValue());
  EXPECT_FALSE(reg().allOf<designblocks::NeedsFreeLayoutAutoPositionTag>(toEntity(block)));
}

TEST_F(PositionSizeTest, SizeWritesDropFixedSizeMarkersEvenWithoutChange) {
  const Block block = graphicAt(page, 0.0f, 0.0f, 100.0f, 50.0f);
  reg().emplace<designblocks::FixedAspectRatioTag>(toEntity(block));
  reg().emplace<designblocks::FixedSizeTag>(toEntity(block));
  // The width is already 100, so the size itself has nothing to change. Both markers must go all
  // the same, which means the setter may not return early on an equal value before it has removed
  // them.
  ASSERT_TRUE(qor().setWidth(block, 100.0f, false).hasValue());
  EXPECT_FALSE(reg().anyOf<designblocks::FixedAspectRatioTag>(toEntity(block)));
  EXPECT_FALSE(reg().anyOf<designblocks::FixedSizeTag>(toEntity(block)));
  EXPECT_EQ(sizeOf(block).width, layout::LayoutValue::designUnits(100.0f));
}

TEST_F(PositionSizeTest, SizeModesKeepOrClearTheValue) {
  const Block block = graphicAt(page, 0.0f, 0.0f, 120.0f, 80.0f);
  // Going to Percent keeps the number: 120 design units become percent(120), that is 120 times the
  // parent, until a new width is written.
  ASSERT_TRUE(qor().setWidthMode(block, SizeMode::Percent).hasValue());
  EXPECT_EQ(sizeOf(block).width, layout::LayoutValue::percent(120.0f));
  EXPECT_EQ(qor().getWidthMode(block).value(), SizeMode::Percent);
  // Auto drops the number along with the unit, so returning to Absolute later could not bring back
  // the height of 80.
  ASSERT_TRUE(qor().setHeightMode(block, SizeMode::Auto).hasValue());
  EXPECT_EQ(sizeOf(block).height.unit, layout::LayoutUnit::Auto);
  EXPECT_EQ(sizeOf(block).height.value, 0.0f);
  EXPECT_EQ(qor().getHeightMode(block).value(), SizeMode::Auto);
  // The width went through Percent with its number intact, so the switch back restores exactly 120
  // design units.
  ASSERT_TRUE(qor().setWidthMode(block, SizeMode::Absolute).hasValue());
  EXPECT_EQ(sizeOf(block).width, layout::LayoutValue::designUnits(120.0f));
  // A mode outside the enumeration changes nothing.
  ASSERT_TRUE(qor().setWidthMode(block, static_cast<SizeMode>(7)).hasValue());
  EXPECT_EQ(sizeOf(block).width, layout::LayoutValue::designUnits(120.0f));

  reg().remove<layout::Size>(toEntity(block));
  EXPECT_EQ(idOf(qor().getWidthMode(block)), "BLOCK.NO_SIZE");
  EXPECT_EQ(idOf(qor().getHeight(block)), "BLOCK.NO_SIZE");
}

TEST_F(PositionSizeTest, GroupWidthScalesTheGroupAboutItsTopLeftCorner) {
  const Block a = graphicAt(page, 100.0f, 100.0f, 100.0f, 40.0f);
  const Block b = graphicAt(page, 200.0f, 160.0f, 100.0f, 40.0f);
  // The members cover x from 100 to 300 and y from 100 to 200, so the group is 200 wide and 100
  // high with its corner at (100, 100). The update after grouping is what lets the width be read
  // and scaled.
  const Block group = toBlock(designblocks::DesignBlockActions::group(services(), {toEntity(a), toEntity(b)}));
  api->update();
  ASSERT_FLOAT_EQ(qor().getWidth(group).value(), 200.0f);

  // 300 over 200 gives a factor of 1.5, which applies to both axes and to the members: the group's
  // height goes from 100 to 150 and the width of b from 100 to 150.
  ASSERT_TRUE(qor().setWidth(group, 300.0f, false).hasValue());
  api->update();
  EXPECT_NEAR(frameOf(group).dimensions.x, 300.0f, 1e-3);
  EXPECT_NEAR(frameOf(group).dimensions.y, 150.0f, 1e-3);
  EXPECT_NEAR(frameOf(b).dimensions.x, 150.0f, 1e-3);
  // The top-left corner stays at (100, 100) in the page.
  const auto [px, py] = pageOrigin();
  // Global boxes are in world coordinates, so the page's own origin is subtracted to compare with
  // places on the page.
  EXPECT_NEAR(qor().getGlobalBoundingBoxX(group).value() - px, 100.0f, 1e-3);
  EXPECT_NEAR(qor().getGlobalBoundingBoxY(group).value() - py, 100.0f, 1e-3);
  // b began 100 to the right of the group's corner. Scaled by 1.5 about that corner, the distance
  // becomes 150, so b now starts at 250.
  EXPECT_NEAR(qor().getGlobalBoundingBoxX(b).value() - px, 250.0f, 1e-3);
}

TEST_F(PositionSizeTest, GroupWithoutExtentCannotBeScaled) {
  // A group takes its extent from its members, so a single member of zero width or zero height
  // makes the group flat along that axis.
  const Block flat = graphicAt(page, 100.0f, 100.0f, 0.0f, 40.0f);
  const Block thin = graphicAt(page, 100.0f, 300.0f, 40.0f, 0.0f);
  const Block flatGroup = toBlock(designblocks::DesignBlockActions::group(services(), {toEntity(flat)}));
  const Block thinGroup = toBlock(designblocks::DesignBlockActions::group(services(), {toEntity(thin)}));
  api->update();
  // The scale factor is the new extent over the old one, and there is none to compute when the old
  // one is 0.
  EXPECT_EQ(idOf(qor().setWidth(flatGroup, 50.0f, false)), "BLOCK.WIDTH_INVALID_FOR_SCALING");
  EXPECT_EQ(idOf(qor().setHeight(thinGroup, 50.0f, false)), "BLOCK.HEIGHT_INVALID_FOR_SCALING");
  // The same flat group can still be scaled through its height, since 80 over 40 is a valid
  // factor. Just the axis being set has to have an extent.
  EXPECT_TRUE(qor().setHeight(flatGroup, 80.0f, false).hasValue());
}

// With maintainCrop a croppable block is resized by the crop-aware path,
// which pins its content (the fill mode becomes Crop); a refused crop scope
// falls back to the plain width write instead of failing.
TEST_F(PositionSizeTest, MaintainCropChoosesTheCropAwarePath) {
  struct Case {
    std::string name;
    bool maintainCrop;
    bool denyCrop;
    types::ContentFillMode expectedMode;
  };
  const std::vector<Case> cases = {
      {"plain write", false, false, types::ContentFillMode::Cover},
      {"crop kept", true, false, types::ContentFillMode::Crop},
      {"crop scope denied", true, true, types::ContentFillMode::Cover},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings().debug.enforceScopesInAPIs = false;
    settings().globalScopes = types::GlobalScopes{};
    const Block block = graphicAt(page, 10.0f, 10.0f, 200.0f, 100.0f);
    // The fill is created with the null entity as parent, so it stays out of the tree and reaches
    // the block through setFill.
    const Block image = createBlockIn("//velmar.qor/fill/image", toBlock(ecs::nullEntity));
    designblocks::DesignBlockActions::setFill(scene(), toEntity(block), toEntity(image));
    // Starting every row from Cover means that a Crop found afterwards was written by the setWidth
    // call.
    reg().emplaceOrReplace<types::ContentFillMode>(toEntity(block), types::ContentFillMode::Cover);
    api->update();
    // Denied after the block and its fill have been set up, so the refusal bears on the resize
    // alone.
    if (c.denyCrop) denyLayerScope(&types::GlobalScopes::Layer::crop);
    // All three rows must succeed and end up 260 wide, also when the crop scope is refused. The
    // fill mode read next is what tells which path was taken.
    ASSERT_TRUE(qor().setWidth(block, 260.0f, c.maintainCrop).hasValue());
    EXPECT_EQ(reg().get<types::ContentFillMode>(toEntity(block)), c.expectedMode);
    api->update();
    EXPECT_NEAR(frameOf(block).dimensions.x, 260.0f, 1e-3);
  }
}

// A setter on a synced block leaves a record that repeats the change on
// another block.
TEST_F(PositionSizeTest, SyncedChangesRepeatOnOtherBlocks) {
  struct Case {
    std::string key;
    std::function<QORResult<void>(QOR&, Block)> call;
    std::function<void(PositionSizeTest&, Block)> expectApplied;
  };
  const std::vector<Case> cases = {
      {"position/x", [](QOR& q, Block b) { return q.setPositionX(b, 33.0f); },
       [](PositionSizeTest& t, Block other) { EXPECT_EQ(t.positionOf(other).left.value, 33.0f); }},
      {"position/y/mode", [](QOR& q, Block b) { return q.setPositionYMode(b, PositionMode::Percent); },
       [](PositionSizeTest& t, Block other) { EXPECT_EQ(t.positionOf(other).top.unit, layout::LayoutUnit::Percent); }},
      {"height", [](QOR& q, Block b) { return q.setHeight(b, 77.0f, false); },
       [](PositionSizeTest& t, Block other) { EXPECT_EQ(t.sizeOf(other).height.value, 77.0f); }},
      {"width/mode", [](QOR& q, Block b) { return q.setWidthMode(b, SizeMode::Auto); },
       [](PositionSizeTest& t, Block other) { EXPECT_EQ(t.sizeOf(other).width.unit, layout::LayoutUnit::Auto); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The two blocks differ in every position and size value, so a match on the second one must
    // come from the record. For "position/x" its left edge goes from 5 to 33.
    const Block source = graphicAt(page, 1.0f, 2.0f, 10.0f, 20.0f);
    const Block other = graphicAt(page, 5.0f, 6.0f, 50.0f, 60.0f);
    designblocks::SyncedProperties synced;
    // outgoing names the properties that the block passes on, and it has to be attached before the
    // setter runs. Each row lists one key, the one its setter is expected to record.
    synced.outgoing = {c.key};
    reg().emplace<designblocks::SyncedProperties>(toEntity(source), synced);
    ASSERT_TRUE(c.call(qor(), source).hasValue());
    const auto* dirty = reg().tryGet<designblocks::DirtySyncProperties>(toEntity(source));
    ASSERT_NE(dirty, nullptr);
    ASSERT_TRUE(dirty->changes.contains(c.key));
    // The record is a callable that takes the block to change as an argument. It is run by hand
    // here, on a block with no sync link to the source, so the test does not depend on the sync
    // system picking it up.
    dirty->changes.at(c.key)(services(), toEntity(other));
    c.expectApplied(*this, other);
  }
}

}  // namespace
}  // namespace qor::testing
