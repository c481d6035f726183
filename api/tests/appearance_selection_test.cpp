// Selection through the facade and the placeholder states of blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/assets/asset_registry.h"
#include "engine/designblocks/actions/grouping.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"
#include "engine/types/enums.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

// Fixture that starts each test with nothing selected. The tests compare whole selection lists, so
// a block left selected by the shared set-up would make them fail.
class AppearanceSelectionTest : public AppearanceTest {
 protected:
  void SetUp() override {
    AppearanceTest::SetUp();
    designblocks::DesignBlockActions::deselectAll(scene());
  }
  // Block ids in ascending order, as findAllSelected lists them.
  static std::vector<Block> sorted(std::vector<Block> blocks) {
    std::sort(blocks.begin(), blocks.end());
    return blocks;
  }
};

TEST_F(AppearanceSelectionTest, SelectReplacesTheSelectionAndSetSelectedAddsToIt) {
  const Block a = graphic();
  const Block b = graphic();
  const Block c = graphic();
  // Selected in the order c, a, while the list is expected by id: the order of selecting is not
  // kept.
  ASSERT_TRUE(qor().setSelected(c, true).hasValue());
  ASSERT_TRUE(qor().setSelected(a, true).hasValue());
  EXPECT_EQ(qor().findAllSelected(), sorted({a, c}));

  ASSERT_TRUE(qor().select(b).hasValue());
  EXPECT_EQ(qor().findAllSelected(), (std::vector<Block>{b}));
  // select() first deselects what was selected, and each block that loses its selection gets this
  // tag. b was not selected before, so it has none.
  EXPECT_TRUE(reg().allOf<selection::PreviouslySelectedTag>(toEntity(a)));
  EXPECT_TRUE(reg().allOf<selection::PreviouslySelectedTag>(toEntity(c)));
  EXPECT_FALSE(reg().allOf<selection::PreviouslySelectedTag>(toEntity(b)));

  // Selecting the only selected block again deselects it on the way.
  ASSERT_TRUE(qor().select(b).hasValue());
  EXPECT_TRUE(qor().isSelected(b).value());
  // b is selected and carries the tag at the same time, so the tag does not mean that a block is
  // currently unselected.
  EXPECT_TRUE(reg().allOf<selection::PreviouslySelectedTag>(toEntity(b)));

  ASSERT_TRUE(qor().setSelected(a, true).hasValue());
  EXPECT_EQ(qor().findAllSelected(), sorted({a, b}));
  ASSERT_TRUE(qor().setSelected(a, false).hasValue());
  EXPECT_EQ(qor().findAllSelected(), (std::vector<Block>{b}));
}

TEST_F(AppearanceSelectionTest, FindAllSelectedSkipsGeneratedAndForeignEntities) {
  const Block a = graphic();
  const Block generated = graphic();
  // Both entities get SelectedTag directly, without the facade's checks, so it is the listing
  // itself that has to leave them out.
  reg().emplace<db::GeneratedDesignBlockTag>(toEntity(generated));
  reg().emplace<selection::SelectedTag>(toEntity(generated));
  // An entity without any design block components, which must not be listed as a block.
  const ecs::Entity plain = reg().create();
  reg().emplace<selection::SelectedTag>(plain);
  EXPECT_TRUE(qor().findAllSelected().empty());
  // Selected in descending id order, listed in ascending order.
  const std::vector<Block> expected = sorted({a, page});
  ASSERT_TRUE(qor().setSelected(expected[1], true).hasValue());
  ASSERT_TRUE(qor().setSelected(expected[0], true).hasValue());
  EXPECT_EQ(qor().findAllSelected(), expected);
}

TEST_F(AppearanceSelectionTest, DisabledSelectionIsRefusedAfterTheSelectionIsCleared) {
  const Block a = graphic();
  const Block b = graphic();
  // Gives select() something to clear, so that its order of steps shows in the result below.
  ASSERT_TRUE(qor().select(a).hasValue());
  ASSERT_TRUE(qor().setSelectionEnabled(b, false).hasValue());
  EXPECT_FALSE(qor().isSelectionEnabled(b).value());

  // The old selection is cleared before the block is tested. A refused select therefore ends with
  // nothing selected, and a does not get its selection back.
  const auto selected = qor().select(b);
  ASSERT_EQ(errorIdOf(selected), "BLOCK.SELECTION_DISABLED");
  EXPECT_EQ(paramCount(selected.error()), 0u);
  EXPECT_TRUE(qor().findAllSelected().empty());

  // Switching selection off deselects; requests for the current state pass.
  ASSERT_TRUE(qor().setSelectionEnabled(b, true).hasValue());
  ASSERT_TRUE(qor().setSelected(b, true).hasValue());
  ASSERT_TRUE(qor().setSelectionEnabled(b, false).hasValue());
  EXPECT_FALSE(qor().isSelected(b).value());
  EXPECT_TRUE(reg().allOf<selection::PreviouslySelectedTag>(toEntity(b)));
  // Selection is disabled for b, but it is already unselected, so the request changes nothing and
  // succeeds.
  EXPECT_TRUE(qor().setSelected(b, false).hasValue());
  // The tag is set directly because the facade would refuse it. Asking for true on a block that
  // already has the tag then succeeds in spite of the disabled selection.
  reg().emplace<selection::SelectedTag>(toEntity(b));
  EXPECT_TRUE(qor().setSelected(b, true).hasValue());
}

TEST_F(AppearanceSelectionTest, SelectionChecksInOrder) {
  const Block fill = detached("//velmar.qor/fill/color");
  // A fill cannot be selected at all, so even the plain queries below fail for it and do not
  // answer false.
  const auto renderSet = qor().setSelected(fill, true);
  ASSERT_EQ(errorIdOf(renderSet), "BLOCK.TYPE_CANNOT_BE_SELECTED");
  EXPECT_EQ(stringParam(renderSet.error(), "type"), "//velmar.qor/fill/color");
  EXPECT_EQ(errorIdOf(qor().isSelected(fill)), "BLOCK.TYPE_CANNOT_BE_SELECTED");
  EXPECT_EQ(errorIdOf(qor().isSelectionEnabled(fill)), "BLOCK.TYPE_CANNOT_BE_SELECTED");
  EXPECT_EQ(errorIdOf(qor().setSelectionEnabled(fill, true)), "BLOCK.TYPE_CANNOT_BE_SELECTED");
  EXPECT_EQ(errorIdOf(qor().select(destroyedBlock())), "BLOCK.UNKNOWN");

  const Block fixed = graphic();
  reg().emplace<db::PermanentlyNonSelectableTag>(toEntity(fixed));
  // Refused because of the tag, even though the request would switch selection off. The query
  // afterwards still answers true.
  const auto permanent = qor().setSelectionEnabled(fixed, false);
  ASSERT_EQ(errorIdOf(permanent), "BLOCK.TYPE_PERMANENTLY_NON_SELECTABLE");
  EXPECT_EQ(stringParam(permanent.error(), "type"), "//velmar.qor/graphic");
  EXPECT_TRUE(qor().isSelectionEnabled(fixed).value());
  EXPECT_TRUE(qor().setSelected(fixed, false).hasValue());

  // Has to come before the scope is denied, as selecting would be refused from then on.
  const Block other = graphic();
  ASSERT_TRUE(qor().select(other).hasValue());
  enforceScopes();
  settings().globalScopes.editor.select = types::GlobalScopeState::Deny;
  // The permission error is what comes back, also for a block with the permanent tag. Unlike a
  // refused select(), this leaves the other block selected.
  const auto denied = qor().setSelected(fixed, true);
  ASSERT_EQ(errorIdOf(denied), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(stringParam(denied.error(), "scope"), "editor/select");
  EXPECT_FALSE(qor().isSelected(fixed).value());
  EXPECT_TRUE(qor().isSelected(other).value());
  // Deselecting consults no scope.
  EXPECT_TRUE(qor().setSelected(other, false).hasValue());
}

TEST_F(AppearanceSelectionTest, DeselectingRaisesOnlyTheExpectedSignals) {
  const Block a = graphic();
  ASSERT_TRUE(qor().setSelected(a, true).hasValue());
  // The counters are created after the first selection, so that the signals of that one are not
  // counted.
  AppearanceSignalCounter<selection::SelectedTag> selected(reg());
  AppearanceSignalCounter<selection::PreviouslySelectedTag> previously(reg());
  ASSERT_TRUE(qor().setSelected(a, false).hasValue());
  EXPECT_EQ(selected.destroyed(), 1);
  EXPECT_EQ(previously.constructed(), 1);
  ASSERT_TRUE(qor().setSelected(a, true).hasValue());
  ASSERT_TRUE(qor().setSelected(a, false).hasValue());
  EXPECT_EQ(selected.constructed(), 1);
  // Selecting a again leaves the previously-selected tag in place. The second deselection finds it
  // there and neither constructs nor updates it, so the count stays at 1.
  EXPECT_EQ(previously.constructed(), 1);
  EXPECT_EQ(previously.updated(), 0);
}

using AppearancePlaceholderTest = AppearanceTest;

TEST_F(AppearancePlaceholderTest, CreatorPlaceholdersShareTheirFlagWithTheSelectScope) {
  const Block block = graphic();
  // Without the scopes component the write has to create it, which shows that enabling a
  // placeholder does not depend on the block already having scopes.
  reg().remove<db::DesignBlockScopes>(toEntity(block));
  ASSERT_TRUE(qor().setPlaceholderEnabled(block, true).hasValue());
  EXPECT_TRUE(qor().isPlaceholderEnabled(block).value());
  ASSERT_TRUE(reg().allOf<db::DesignBlockScopes>(toEntity(block)));
  // Default scopes with one member changed: the comparison shows that enabling a placeholder turns
  // on the select scope and nothing else.
  db::DesignBlockScopes expected;
  expected.editor.select = true;
  EXPECT_EQ(reg().get<db::DesignBlockScopes>(toEntity(block)), expected);

  ASSERT_TRUE(qor().setPlaceholderEnabled(block, false).hasValue());
  // Switching off removes the tag but keeps the scopes component, with its select flag back to
  // false.
  EXPECT_FALSE(reg().allOf<db::IsPlaceholderTag>(toEntity(block)));
  EXPECT_FALSE(reg().get<db::DesignBlockScopes>(toEntity(block)).editor.select);
}

// A placeholder has the controls a load of it gives: a block whose type
// gives it none gets them switched off; controls it has stay as they are,
// also when it is a placeholder no more.
TEST_F(AppearancePlaceholderTest, PlaceholdersHaveTheControlsALoadGivesThem) {
  const Block bare = graphic();
  // One block lacks the controls and the other has its overlay on, which covers both the case
  // where they are added and the case where they must be kept.
  reg().remove<db::PlaceholderControls>(toEntity(bare));
  const Block shown = graphic();
  ASSERT_TRUE(qor().setPlaceholderControlsOverlayEnabled(shown, true).hasValue());
  ASSERT_TRUE(qor().setPlaceholderEnabled(bare, true).hasValue());
  ASSERT_TRUE(qor().setPlaceholderEnabled(shown, true).hasValue());
  ASSERT_TRUE(qor().supportsPlaceholderControls(bare).value());
  // The first member is the overlay and the second the button; the controls that were added have
  // both off.
  EXPECT_EQ(reg().get<db::PlaceholderControls>(toEntity(bare)), (db::PlaceholderControls{false, false}));
  EXPECT_EQ(reg().get<db::PlaceholderControls>(toEntity(shown)), (db::PlaceholderControls{true, false}));
  ASSERT_TRUE(qor().setPlaceholderEnabled(bare, false).hasValue());
  // The controls that came with the placeholder state are not taken away with it.
  EXPECT_TRUE(qor().supportsPlaceholderControls(bare).value());
}

// For these roles enabling a placeholder sets the tag alone; the scopes are neither created nor
// changed.
TEST_F(AppearancePlaceholderTest, OtherRolesLeaveTheScopesAlone) {
  for (const auto role : {core::EditorRole::Adopter, core::EditorRole::Viewer, core::EditorRole::Presenter}) {
    // Adds the role's number to failure messages, since the loop runs the same checks for each
    // role.
    SCOPED_TRACE(static_cast<int>(role));
    settings().role = role;
    const Block block = graphic();
    // The test does not rely on whether a new block has scopes. It records the state first and
    // expects the same afterwards, present or absent.
    const bool hadScopes = reg().allOf<db::DesignBlockScopes>(toEntity(block));
    // The default value only fills the variable when there are no scopes; it is not compared in
    // that case.
    const auto before = hadScopes ? reg().get<db::DesignBlockScopes>(toEntity(block)) : db::DesignBlockScopes{};
    ASSERT_TRUE(qor().setPlaceholderEnabled(block, true).hasValue());
    EXPECT_TRUE(reg().allOf<db::IsPlaceholderTag>(toEntity(block)));
    ASSERT_EQ(reg().allOf<db::DesignBlockScopes>(toEntity(block)), hadScopes);
    if (hadScopes) {
      EXPECT_EQ(reg().get<db::DesignBlockScopes>(toEntity(block)), before);
    }
  }
}

TEST_F(AppearancePlaceholderTest, RenderBlocksCannotBePlaceholders) {
  const Block fill = detached("//velmar.qor/fill/color");
  const Block effect = qor().createEffect("adjustments").value();
  for (const Block render : {fill, effect}) {
    const auto set = qor().setPlaceholderEnabled(render, true);
    ASSERT_EQ(errorIdOf(set), "BLOCK.TYPE_CANNOT_BE_PLACEHOLDER");
    // The expected type is read from each block, as the fill and the effect have different keys.
    EXPECT_EQ(stringParam(set.error(), "type"), reg().get<db::DesignBlockType>(toEntity(render)).key);
    EXPECT_EQ(errorIdOf(qor().isPlaceholderEnabled(render)), "BLOCK.TYPE_CANNOT_BE_PLACEHOLDER");
    EXPECT_FALSE(reg().allOf<db::IsPlaceholderTag>(toEntity(render)));
  }
}

TEST_F(AppearancePlaceholderTest, BehaviourAndControlsNeedTheirComponents) {
  const Block block = graphic();  // graphic blocks have controls but no behaviour
  // The preconditions this test builds on: controls are present and behaviour is missing, so both
  // outcomes can be seen on one block.
  ASSERT_TRUE(reg().allOf<db::PlaceholderControls>(toEntity(block)));
  ASSERT_FALSE(reg().allOf<db::PlaceholderBehavior>(toEntity(block)));

  // The support query answers false for a missing component, while the setter and the getter fail
  // with an error that names the block's type.
  EXPECT_FALSE(qor().supportsPlaceholderBehavior(block).value());
  const auto behaviour = qor().setPlaceholderBehaviorEnabled(block, true);
  ASSERT_EQ(errorIdOf(behaviour), "BLOCK.TYPE_NO_PLACEHOLDER_BEHAVIOR");
  EXPECT_EQ(stringParam(behaviour.error(), "type"), "//velmar.qor/graphic");
  EXPECT_EQ(errorIdOf(qor().isPlaceholderBehaviorEnabled(block)), "BLOCK.TYPE_NO_PLACEHOLDER_BEHAVIOR");

  // Adding the component is enough for the same block to support the behaviour, so support follows
  // the component and not the block type.
  reg().emplace<db::PlaceholderBehavior>(toEntity(block));
  EXPECT_TRUE(qor().supportsPlaceholderBehavior(block).value());
  ASSERT_TRUE(qor().setPlaceholderBehaviorEnabled(block, true).hasValue());
  EXPECT_TRUE(qor().isPlaceholderBehaviorEnabled(block).value());

  EXPECT_TRUE(qor().supportsPlaceholderControls(block).value());
  ASSERT_TRUE(qor().setPlaceholderControlsOverlayEnabled(block, true).hasValue());
  EXPECT_TRUE(qor().isPlaceholderControlsOverlayEnabled(block).value());
  // Overlay and button are separate flags: switching one on leaves the other off, and the reverse
  // is checked below.
  EXPECT_FALSE(qor().isPlaceholderControlsButtonEnabled(block).value());
  ASSERT_TRUE(qor().setPlaceholderControlsButtonEnabled(block, true).hasValue());
  ASSERT_TRUE(qor().setPlaceholderControlsOverlayEnabled(block, false).hasValue());
  EXPECT_FALSE(qor().isPlaceholderControlsOverlayEnabled(block).value());
  EXPECT_TRUE(qor().isPlaceholderControlsButtonEnabled(block).value());

  const Block bare = graphic();
  reg().remove<db::PlaceholderControls>(toEntity(bare));
  EXPECT_FALSE(qor().supportsPlaceholderControls(bare).value());
  const auto controls = qor().setPlaceholderControlsButtonEnabled(bare, true);
  ASSERT_EQ(errorIdOf(controls), "BLOCK.TYPE_NO_PLACEHOLDER_CONTROLS");
  EXPECT_EQ(stringParam(controls.error(), "type"), "//velmar.qor/graphic");
  EXPECT_EQ(errorIdOf(qor().isPlaceholderControlsOverlayEnabled(bare)), "BLOCK.TYPE_NO_PLACEHOLDER_CONTROLS");

  // For an id that is no block the support queries fail as well, so a false answer from them means
  // a valid block without the component.
  for (const Block id : {destroyedBlock(), kNeverIssued}) {
    EXPECT_EQ(errorIdOf(qor().supportsPlaceholderBehavior(id)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().supportsPlaceholderControls(id)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().setPlaceholderControlsOverlayEnabled(id, true)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(qor().setPlaceholderEnabled(id, true)), "BLOCK.UNKNOWN");
  }
}

}  // namespace
}  // namespace qor::testing::appearance
