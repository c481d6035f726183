/*
 * Checks which transforms a block allows, as getTransformCapabilities() answers from the scene,
 * the editor settings and the block's place in the tree. The fixture makes a root scene, childOf()
 * hangs blocks below it, and caps() asks afresh on each call, so a changed setting, scope or
 * component shows in the next answer. Settings, role and scopes live in the fixture's services and
 * stay in force for the rest of a test.
 */
#include <gtest/gtest.h>

#include "engine/designblocks/actions/transform_capabilities.h"
#include "engine/designblocks/base/scope_permissions.h"
#include "engine/designblocks/tests/ops_fixture.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {
namespace {

using types::GlobalScopeState;

class TransformCapabilitiesTest : public ::testing::Test {
 protected:
  testing::OpsServices s;
  ecs::Entity root = ecs::nullEntity;

  TransformCapabilitiesTest() {
    root = r().create();
    r().emplace<scene::RootSceneTag>(root);
    r().emplace<SceneProps>(root);
  }
  ecs::Registry& r() { return s.registry(); }
  TransformCapabilities caps(ecs::Entity block) {
    return DesignBlockUtils::getTransformCapabilities(*s.scene, s.settings(), block);
  }
  // Sets the Parent link alone and leaves the parent's Children untouched, so the answers here
  // rest on the upward link.
  ecs::Entity childOf(ecs::Entity parent, const char* type = "//velmar.qor/graphic") {
    const ecs::Entity e = s.block(type);
    r().emplace<scene::Parent>(e, scene::Parent{parent});
    return e;
  }
};

TEST_F(TransformCapabilitiesTest, PagesFollowThePageSettings) {
  r().patch<SceneProps>(root, [](SceneProps& p) { p.layout = types::SceneLayout::VerticalStack; });
  const ecs::Entity page = childOf(root, "//velmar.qor/page");
  r().emplace<PageTag>(page);
  s.settings().page.allowMoveInteraction = false;
  TransformCapabilities got = caps(page);
  // Without leave to move, a page loses flip along with move, while crop stays open.
  EXPECT_FALSE(got.move);
  EXPECT_FALSE(got.flip);
  EXPECT_TRUE(got.crop);
  s.settings().page.allowMoveInteraction = true;
  got = caps(page);
  EXPECT_TRUE(got.move);
  EXPECT_TRUE(got.flip);
  // The scopes still decide.
  ASSERT_TRUE(setGlobalScope(*s.main, getCorrespondingScopeKeys("layer/move", ""), GlobalScopeState::Deny).hasValue());
  // The page setting still allows the move, so setting and scope must both agree.
  EXPECT_FALSE(caps(page).move);

  r().emplace<TransformLockedTag>(page);
  s.settings().page.allowCropInteraction = true;
  // The lock outranks the page settings: move and crop are both allowed there, yet nothing beyond
  // the default value is left.
  EXPECT_EQ(caps(page), TransformCapabilities{});
}

TEST_F(TransformCapabilitiesTest, BlocksLaidOutByTheirParent) {
  const ecs::Entity stack = childOf(root);
  r().emplace<ControlsChildLayoutTag>(stack);
  const ecs::Entity inStack = childOf(stack);
  // Being laid out by the parent costs the second, fourth and fifth capability, which the free
  // block below keeps.
  EXPECT_EQ(caps(inStack), (TransformCapabilities{true, false, true, false, false}));

  const ecs::Entity free = childOf(root);
  EXPECT_EQ(caps(free), (TransformCapabilities{true, true, true, true, true}));
}

TEST_F(TransformCapabilitiesTest, RelativePlacementIsThePositionTypeNotTheUnit) {
  const ecs::Entity relative = childOf(root);
  layout::Position byParent(10.0f, 20.0f);  // design units
  // The type decides: the offsets 10 and 20 are plain design units, yet the answer is that of a
  // block in a stack.
  byParent.type = layout::PositionType::Relative;
  r().emplace<layout::Position>(relative, byParent);
  EXPECT_EQ(caps(relative), (TransformCapabilities{true, false, true, false, false}));

  const ecs::Entity percent = childOf(root);
  layout::Position inPercent;
  inPercent.left = layout::LayoutValue::percent(0.5f);
  inPercent.type = layout::PositionType::Absolute;
  r().emplace<layout::Position>(percent, inPercent);
  EXPECT_EQ(caps(percent), (TransformCapabilities{true, true, true, true, true}));

  const ecs::Entity page = childOf(root, "//velmar.qor/page");
  r().emplace<PageTag>(page);
  r().emplace<layout::Position>(page, byParent);
  s.settings().page.allowResizeInteraction = true;
  s.settings().page.allowRotateInteraction = true;
  s.settings().page.allowMoveInteraction = true;
  // Relative placement also outranks the page settings, which allow resize, rotate and move here.
  EXPECT_EQ(caps(page), (TransformCapabilities{true, false, true, false, false}));
}

TEST_F(TransformCapabilitiesTest, AdoptersMoveBlocksThroughTheirGroup) {
  s.settings().role = core::EditorRole::Adopter;
  // Defer leaves the decision to the scopes set on blocks, which is what lets the group's own
  // setting count below.
  ASSERT_TRUE(setGlobalScope(*s.main, getCorrespondingScopeKeys("design/arrange", ""), GlobalScopeState::Defer).hasValue());
  const ecs::Entity group = childOf(root, kGroupTypeKey);
  r().emplace<Group>(group);
  const ecs::Entity member = childOf(group);
  ASSERT_TRUE(setScopeEnabled(*s.scene, getCorrespondingScopeKeys("layer/move", ""), group, true).hasValue());
  // The scope was enabled on the group and not on the member, so the leave to move comes from the
  // group; it does not extend to rotate.
  EXPECT_TRUE(caps(member).move);
  EXPECT_FALSE(caps(member).rotate);
  ASSERT_TRUE(setScopeEnabled(*s.scene, getCorrespondingScopeKeys("layer/move", ""), group, false).hasValue());
  EXPECT_FALSE(caps(member).move);

  // A creator is not helped by the group.
  s.settings().role = core::EditorRole::Creator;
  // Enabled again first, so that the refusal below comes from the role and not from the scope
  // switched off above.
  ASSERT_TRUE(setScopeEnabled(*s.scene, getCorrespondingScopeKeys("layer/move", ""), group, true).hasValue());
  EXPECT_FALSE(caps(member).move);
}

}  // namespace
}  // namespace qor::designblocks
