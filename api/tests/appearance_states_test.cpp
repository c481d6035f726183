// Hidden, clipped, transform-locked and highlighting-off states of blocks.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/qor.h"
#include "api/tests/appearance_test_support.h"
#include "engine/assets/asset_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/systems/design_blocks_system.h"
#include "engine/designblocks/systems/post_layout_system.h"
#include "engine/designblocks/systems/property_sync_system.h"
#include "engine/model/assets/image_asset.h"
#include "engine/model/assets/legacy_asset_lookup_timeout.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/fill_props.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/types/component_values.h"

namespace qor::testing::appearance {
namespace {

namespace db = designblocks;

using AppearanceStateTest = AppearanceTest;

// One on/off state: its setter, its getter, the marker it keeps, whether the
// marker means "on", and the error for render blocks.
struct StateCase {
  // Goes into SCOPED_TRACE, so a failure inside the shared loops says which state it belongs to.
  const char* name;
  std::function<QORResult<void>(QOR&, Block, bool)> set;
  std::function<QORResult<bool>(QOR&, Block)> get;
  // Looks for the tag in the registry itself, so a setter and a getter that agree with each other
  // but keep no tag would still fail.
  std::function<bool(ecs::Registry&, ecs::Entity)> markerPresent;
  // True where the tag's presence is the on state, false where the tag stands for off. The
  // expected presence is value == markerMeansOn: setVisible(false) gives false == false, so
  // HiddenTag must be there, while setClipped(false) gives false == true, so ClippedTag must not.
  bool markerMeansOn;
  const char* renderBlockError;
  // What the getter answers for a block whose state was not set yet. The toggle test starts from
  // its opposite, so its first set is a real change.
  bool defaultValue;
};

// Wraps a compile-time tag type in a runtime callable, which lets states with different tags share
// one struct and one loop.
template <typename Tag>
std::function<bool(ecs::Registry&, ecs::Entity)> has() {
  return [](ecs::Registry& r, ecs::Entity e) { return r.allOf<Tag>(e); };
}

// The lambdas take the QOR as an argument and capture nothing, so the table can be built anywhere
// and used with the engine of whichever test is running.
std::vector<StateCase> stateCases() {
  return {
      {"visible", [](QOR& q, Block b, bool v) { return q.setVisible(b, v); },
       [](QOR& q, Block b) { return q.isVisible(b); }, has<db::HiddenTag>(), false,
       "BLOCK.TYPE_NO_VISIBILITY_STATE", true},
      {"clipped", [](QOR& q, Block b, bool v) { return q.setClipped(b, v); },
       [](QOR& q, Block b) { return q.isClipped(b); }, has<db::ClippedTag>(), true, "BLOCK.TYPE_CANNOT_BE_CLIPPED",
       false},
      {"transformLocked", [](QOR& q, Block b, bool v) { return q.setTransformLocked(b, v); },
       [](QOR& q, Block b) { return q.isTransformLocked(b); }, has<db::TransformLockedTag>(), true,
       "BLOCK.TYPE_CANNOT_BE_LOCKED", false},
      {"highlighting", [](QOR& q, Block b, bool v) { return q.setHighlightingEnabled(b, v); },
       [](QOR& q, Block b) { return q.isHighlightingEnabled(b); }, has<db::DisableHighlightTag>(), false,
       "BLOCK.TYPE_NO_HIGHLIGHTING", true},
  };
}

TEST_F(AppearanceStateTest, StatesToggleTheirMarkers) {
  for (const auto& c : stateCases()) {
    SCOPED_TRACE(c.name);
    // Detached blocks work as well: no method needs the scene.
    const Block block = detached("//velmar.qor/graphic");
    // Read before the first set: a block without the marker has to report the default.
    EXPECT_EQ(c.get(qor(), block).value(), c.defaultValue);
    // For a default of true this runs false, false, true, false. The marker is added, kept through
    // a repeated call, removed and added again; the sequence has the same effect on the marker for
    // all four states.
    for (const bool value : {!c.defaultValue, !c.defaultValue, c.defaultValue, !c.defaultValue}) {
      ASSERT_TRUE(c.set(qor(), block, value).hasValue());
      EXPECT_EQ(c.get(qor(), block).value(), value);
      EXPECT_EQ(c.markerPresent(reg(), toEntity(block)), value == c.markerMeansOn);
    }
  }
}

TEST_F(AppearanceStateTest, RenderBlocksAndInvalidIdsAreRefused) {
  // A fill and a shape stand for the render blocks. Both exist before the loop, since the refused
  // calls leave them usable for the next state.
  const Block fill = detached("//velmar.qor/fill/color");
  const Block shape = qor().createShape("star").value();
  for (const auto& c : stateCases()) {
    SCOPED_TRACE(c.name);
    for (const Block render : {fill, shape}) {
      // Read from the block itself, because the fill and the shape carry different type keys and
      // the error has to name the right one.
      const std::string key = reg().get<db::DesignBlockType>(toEntity(render)).key;
      const auto set = c.set(qor(), render, true);
      // Must be an ASSERT: the next line reads set.error(), which exists only when the call
      // failed. errorIdOf gives an empty string for a success, so a success stops the test here.
      ASSERT_EQ(errorIdOf(set), c.renderBlockError);
      EXPECT_EQ(stringParam(set.error(), "type"), key);
      const auto get = c.get(qor(), render);
      ASSERT_EQ(errorIdOf(get), c.renderBlockError);
      EXPECT_EQ(stringParam(get.error(), "type"), key);
    }
    // Two kinds of invalid id share one error: an id that was valid until its block was destroyed
    // goes to the setter, and the null id goes to the getter.
    const Block destroyed = destroyedBlock();
    EXPECT_EQ(errorIdOf(c.set(qor(), destroyed, true)), "BLOCK.UNKNOWN");
    EXPECT_EQ(errorIdOf(c.get(qor(), kNullBlock)), "BLOCK.UNKNOWN");
  }
}

TEST_F(AppearanceStateTest, RepeatingAStateRaisesNoSecondSignal) {
  const Block block = graphic();
  // Connected after the block was created, so the counts hold nothing but the signals of the calls
  // below.
  AppearanceSignalCounter<db::HiddenTag> hidden(reg());
  ASSERT_TRUE(qor().setVisible(block, false).hasValue());
  ASSERT_TRUE(qor().setVisible(block, false).hasValue());
  // Two calls to hide and one construction: the second call found the tag in place and left it
  // alone.
  EXPECT_EQ(hidden.constructed(), 1);
  ASSERT_TRUE(qor().setVisible(block, true).hasValue());
  ASSERT_TRUE(qor().setVisible(block, true).hasValue());
  EXPECT_EQ(hidden.destroyed(), 1);
  // Zero updates rules out a setter that replaces the tag on a repeated call, which the two counts
  // above would not show.
  EXPECT_EQ(hidden.updated(), 0);
}

TEST_F(AppearanceStateTest, OnlyVisibilityAndClippingConsultScopes) {
  const Block block = graphic();
  const Block fill = detached("//velmar.qor/fill/color");
  // Both blocks are created before enforcement starts, so the denied scopes meet the setters under
  // test and not the setup.
  enforceScopes();
  settings().globalScopes.layer.visibility = types::GlobalScopeState::Deny;
  settings().globalScopes.layer.clipping = types::GlobalScopeState::Deny;

  const auto hidden = qor().setVisible(block, false);
  ASSERT_EQ(errorIdOf(hidden), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(stringParam(hidden.error(), "scope"), "layer/visibility");
  EXPECT_EQ(hidden.error().entries().front().info.message,
            "Editing the visibility this block is not allowed. Missing scope: \"layer/visibility\"");
  // The refusal has to come before the change. The tag is checked in the registry and through the
  // getter, which still answers while the scope is denied.
  EXPECT_FALSE(reg().allOf<db::HiddenTag>(toEntity(block)));
  EXPECT_TRUE(qor().isVisible(block).value());

  const auto clipped = qor().setClipped(block, true);
  ASSERT_EQ(errorIdOf(clipped), "BLOCK.SCOPE_PERMISSION_DENIED");
  EXPECT_EQ(stringParam(clipped.error(), "scope"), "layer/clipping");
  EXPECT_FALSE(qor().isClipped(block).value());

  // Render blocks pass every scope and fail on their type instead.
  EXPECT_EQ(errorIdOf(qor().setVisible(fill, false)), "BLOCK.TYPE_NO_VISIBILITY_STATE");

  // Locks and highlighting consult no scope at all.
  settings().globalScopes.layer.move = types::GlobalScopeState::Deny;
  settings().globalScopes.layer.rotate = types::GlobalScopeState::Deny;
  settings().globalScopes.editor.select = types::GlobalScopeState::Deny;
  EXPECT_TRUE(qor().setTransformLocked(block, true).hasValue());
  EXPECT_TRUE(qor().setHighlightingEnabled(block, false).hasValue());
  EXPECT_TRUE(qor().isTransformLocked(block).value());
  EXPECT_FALSE(qor().isHighlightingEnabled(block).value());

  // Without enforcement the denied visibility scope is not looked at.
  settings().debug.enforceScopesInAPIs = false;
  // The scope is still set to Deny here. This is the call that failed at the top of the test, and
  // the enforcement flag is what now lets it through.
  EXPECT_TRUE(qor().setVisible(block, false).hasValue());
  EXPECT_FALSE(qor().isVisible(block).value());
}

TEST_F(AppearanceStateTest, CamerasCannotBeLockedButReportTheirLock) {
  const Block camera = detached("//velmar.qor/camera");
  // Confirms that the created block carries the Camera component, so that the refusal below is
  // really about a camera.
  ASSERT_TRUE(reg().allOf<db::Camera>(toEntity(camera)));
  const auto locked = qor().setTransformLocked(camera, true);
  ASSERT_EQ(errorIdOf(locked), "BLOCK.CAMERA_TRANSFORM_LOCK");
  // Unlike the refusals of render blocks, which carry the type key, this error has no parameters.
  EXPECT_EQ(paramCount(locked.error()), 0u);
  EXPECT_FALSE(qor().isTransformLocked(camera).value());
  // The setter refuses cameras, so the tag is put into the registry directly. The getter then
  // reports it, where for a fill or a shape it would return an error.
  reg().emplace<db::TransformLockedTag>(toEntity(camera));
  EXPECT_TRUE(qor().isTransformLocked(camera).value());
}

}  // namespace
}  // namespace qor::testing::appearance
