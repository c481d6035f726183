/*
 * Ends the crop mode and removes what it left in the scene. While a block is being cropped, a
 * plain click away from the handles ends the mode; when the mode is on without such a block, it
 * ends at once. In both cases the editor returns to the transform mode before the cleanup. If
 * another mode is already active, that mode is kept and just the leftovers are cleared.
 */
#include "engine/editor/crop/exit_crop_mode_system.h"

#include <vector>

#include "engine/core/service_registry.h"
#include "engine/ecs/tag_switch.h"
#include "engine/editor/crop/crop_drag.h"
#include "engine/editor/crop/crop_edit_mode.h"
#include "engine/editor/modes/edit_mode.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/editor/crop_edit_components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/handle_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/selection/input_queries.h"

namespace qor::editor {

namespace {

void cleanUpCropMode(entities::SceneEntitiesService& entities) {
  auto& reg = entities.registry;
  destroyAllWith<CropMoveHandleTag>(entities);
  destroyAllWith<InnerCropHandleTag>(entities);
  destroyAllWith<OuterCropHandleTag>(entities);
  destroyAllWith<CropEditGizmoTag>(entities);
  reg.clear<CropEditTag>();
  // A drag cut short by the end of the mode never took its end actions.
  std::vector<ecs::Entity> dragged;
  // Copied out first because dropping the records removes the components these views iterate. A
  // block found by both views is listed twice, which the dropping tolerates.
  for (const ecs::Entity e : reg.view<CropIsBeingEditedTag>()) dragged.push_back(e);
  for (const ecs::Entity e : reg.view<InitialCrop>()) dragged.push_back(e);
  for (const ecs::Entity e : dragged) dropCropDragRecords(reg, e);
  reg.clear<CropIsBeingEditedTag>();
}

}  // namespace

void ExitCropModeSystem::update(core::ServiceRegistry& registry) const {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>().registry;
  const auto& reg = entities.registry;
  const EditorState& state = getSingletonComponent<EditorState>(main);
  if (getCropEditBlock(state, entities)) {
    const auto& input = getSingletonComponent<inputs::InputState>(main);
    // A release over a handle, or while a DragState still exists, belongs to the handle and must
    // not end the mode.
    if (!input.changed || !inputs::isSingleClickRelease(input) || input.pointerOverDragHandle ||
        ecs::anyWith<DragState>(reg)) {
      return;
    }
    setEditMode(main, entities.registry, kTransformEditModeId);
    cleanUpCropMode(entities);
    return;
  }
  if (state.editMode == kCropEditModeId) {
    setEditMode(main, entities.registry, kTransformEditModeId);
    cleanUpCropMode(entities);
    return;
  }
  // Reached when the mode was switched elsewhere; the checks keep the cleanup from running on
  // updates with nothing to clear.
  if (ecs::anyWith<CropMoveHandleTag>(reg) || ecs::anyWith<InnerCropHandleTag>(reg) ||
      ecs::anyWith<OuterCropHandleTag>(reg) || ecs::anyWith<CropEditTag>(reg) || ecs::anyWith<CropIsBeingEditedTag>(reg)) {
    cleanUpCropMode(entities);
  }
}

}  // namespace qor::editor
