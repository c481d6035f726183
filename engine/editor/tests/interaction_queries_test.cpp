// Whether an interaction is in progress, and whether a block can be edited
// in the vector mode.
#include <gtest/gtest.h>

#include "engine/editor/modes/interaction_queries.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/selection/selection_components.h"

namespace qor::editor {
namespace {

// Tests two independent sources in turn: a tag on any scene entity, and the newest entry of the
// input history.
TEST(InteractionQueries, AnyEditTagOrATouchGestureIsAnInteraction) {
  entities::MainEntitiesService main;
  entities::SceneEntitiesService scene;
  EXPECT_FALSE(isInteractionHappening(main, scene));
  const ecs::Entity block = scene.registry.create();
  scene.registry.emplace<TransformIsBeingEditedTag>(block);
  EXPECT_TRUE(isInteractionHappening(main, scene));
  // Without this removal the tag would keep the answer true and hide what the input flags do.
  scene.registry.remove<TransformIsBeingEditedTag>(block);

  auto& input = getSingletonComponent<inputs::InputState>(main.registry);
  // Relies on a fresh InputState already holding one history entry, as back needs a non-empty
  // history.
  input.history.back().touchGestureActive = true;
  EXPECT_FALSE(isInteractionHappening(main, scene)) << "a gesture flag of mouse input";
  input.history.back().isTouch = true;
  EXPECT_TRUE(isInteractionHappening(main, scene));
}

// The selection grows and shrinks step by step on one registry, so each expectation builds on the
// entities left by the earlier ones.
TEST(InteractionQueries, VectorEditingNeedsOneVisibleShapeOrPathText) {
  entities::SceneEntitiesService scene;
  auto& registry = scene.registry;
  // The state is passed in directly, so a local value is enough and no main registry is needed.
  EditorState state;
  state.editMode = "qor/editMode/vector";
  const ecs::Entity shape = registry.create();
  registry.emplace<designblocks::DesignBlockShape>(shape);
  registry.emplace<selection::SelectedTag>(shape);
  EXPECT_TRUE(getVectorEditBlock(state, scene));

  const ecs::Entity hidden = registry.create();
  registry.emplace<selection::SelectedTag>(hidden);
  // This entity stays selected to the end and must be ignored in every later step too.
  registry.emplace<designblocks::HiddenTag>(hidden);
  EXPECT_TRUE(getVectorEditBlock(state, scene)) << "a hidden block does not count";

  const ecs::Entity text = registry.create();
  registry.emplace<designblocks::Text>(text);
  registry.emplace<selection::SelectedTag>(text);
  EXPECT_FALSE(getVectorEditBlock(state, scene)) << "two visible blocks";
  // Leaves the text as the only visible selected block, so the refusal is now about its missing
  // path and no longer about the number of blocks.
  registry.remove<selection::SelectedTag>(shape);
  EXPECT_FALSE(getVectorEditBlock(state, scene)) << "text without a path";
  registry.patch<designblocks::Text>(text, [](designblocks::Text& t) { t.baselinePath = "M 0 0 L 10 0"; });
  EXPECT_TRUE(getVectorEditBlock(state, scene));
  // The selection is still the one just accepted; the mode alone turns the answer to false.
  state.editMode = "qor/editMode/transform";
  EXPECT_FALSE(getVectorEditBlock(state, scene));
}

}  // namespace
}  // namespace qor::editor
