/*
 * Answers two yes-or-no questions from tags and state found on the registries. The first joins
 * activity tags on scene blocks with the newest input event; the second joins the edit mode with
 * the selection. The scene is taken as const by both, so asking never changes it.
 */
#include "engine/editor/modes/interaction_queries.h"

#include "engine/ecs/registry.h"
#include "engine/ecs/tag_switch.h"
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

bool isInteractionHappening(entities::MainEntitiesService& main, const entities::SceneEntitiesService& scene) {
  const auto& registry = scene.registry;
  if (ecs::anyWith<CropIsBeingEditedTag>(registry) || ecs::anyWith<TransformIsBeingEditedTag>(registry) ||
      ecs::anyWith<PositionIsBeingEditedTag>(registry) || ecs::anyWith<MultiTouchGestureActiveTag>(registry) ||
      ecs::anyWith<DragSelectionActiveTag>(registry)) {
    return true;
  }
  const auto& input = getSingletonComponent<inputs::InputState>(main.registry);
  // The emptiness test has to come first, as back() on an empty history is undefined. Older
  // entries are ignored: an active touch followed by a mouse event gives false.
  return !input.history.empty() && input.history.back().isTouch && input.history.back().touchGestureActive;
}

bool getVectorEditBlock(const EditorState& state, const entities::SceneEntitiesService& scene) {
  // A custom mode built on "Vector" passes too, because setEditMode stores the base's identifier
  // for it.
  if (state.editMode != "qor/editMode/vector") return false;
  const auto& registry = scene.registry;
  // The storage may not exist yet, which counts as nothing selected.
  const auto* selected = registry.findStorage<selection::SelectedTag>();
  if (selected == nullptr) return false;
  ecs::Entity only = ecs::nullEntity;
  // Hidden blocks are skipped before counting. With A hidden and B visible, B is judged; with a
  // visible C as well, the second visible block ends the search with false.
  for (const ecs::Entity block : *selected) {
    if (registry.allOf<designblocks::HiddenTag>(block)) continue;
    if (only != ecs::nullEntity) return false;
    only = block;
  }
  if (only == ecs::nullEntity) return false;
  if (registry.allOf<designblocks::DesignBlockShape>(only)) return true;
  const auto* text = registry.tryGet<designblocks::Text>(only);
  return text != nullptr && text->baselinePath.has_value();
}

}  // namespace qor::editor
