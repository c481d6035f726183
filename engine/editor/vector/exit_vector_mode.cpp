#include "engine/editor/vector/exit_vector_mode.h"

#include <vector>

#include "engine/core/service_registry.h"
#include "engine/ecs/tag_switch.h"
#include "engine/editor/modes/edit_mode.h"
#include "engine/editor/modes/interaction_queries.h"
#include "engine/editor/vector/vector_edit_handles.h"
#include "engine/editor/vector/vector_edit_queries.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/vector_edit_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/selection/selection_components.h"
#include "engine/selection/input_queries.h"

namespace qor::editor {

namespace {

using ecs::Entity;

void discardPathData(entities::SceneEntitiesService& scene, Entity block) {
  destroyVectorEditHandles(scene);
  scene.registry.remove<VectorEditPathData, VectorEditBendModeActive, VectorEditAddModeActive,
                        VectorEditDeleteModeActive, VectorPathIsBeingEditedTag, PendingVectorNodeSelection,
                        PendingVectorControlPointSelection>(block);
}

void cleanUpVectorMode(entities::SceneEntitiesService& scene) {
  destroyVectorEditHandles(scene);
  auto& reg = scene.registry;
  std::vector<Entity> editing;
  if (const auto* set = reg.findStorage<VectorEditTag>()) editing.assign(set->begin(), set->end());
  for (const Entity e : editing) {
    reg.remove<selection::HideHandlesAndOutline, VectorEditBendModeActive, VectorEditAddModeActive,
               VectorEditDeleteModeActive>(e);
  }
  reg.clear<VectorEditTag, VectorPathIsBeingEditedTag, HoveredVectorSegment, SelectedVectorSegment,
            VectorEditPathData>();
}

bool pointerOverDragHandle(const ecs::Registry& reg) {
  auto& r = const_cast<ecs::Registry&>(reg);
  return r.view<HoveredHandleTag, DragHandleTag>().begin() != r.view<HoveredHandleTag, DragHandleTag>().end();
}

// True when the double click ends the mode.
bool doubleClickAway(entities::MainEntitiesService& main, const entities::SceneEntitiesService& scene) {
  const auto& input = getSingletonComponent<inputs::InputState>(main.registry);
  return input.changed && inputs::isDoubleClickRelease(input) && !pointerOverDragHandle(scene.registry) &&
         !ecs::anyWith<DragState>(scene.registry);
}

}  // namespace

void ExitVectorModeSystem::update(core::ServiceRegistry& registry) const {
  auto& scene = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>();
  const auto& state = getSingletonComponent<EditorState>(main.registry);
  auto& reg = scene.registry;
  if (getVectorEditBlock(state, scene)) {
    const Entity block = findSelectedVisibleBlock(scene);
    const auto* data = reg.tryGet<VectorEditPathData>(block);
    const auto* shape = reg.tryGet<designblocks::DesignBlockShape>(block);
    if (data != nullptr && shape != nullptr && data->shape != shape->value) discardPathData(scene, block);
    if (!doubleClickAway(main, scene)) return;
    setEditMode(main.registry, reg, kTransformEditModeId);
  } else if (state.editMode == kVectorEditModeId) {
    setEditMode(main.registry, reg, kTransformEditModeId);
  } else if (!ecs::anyWith<VectorAnchorHandleTag>(reg) && !ecs::anyWith<VectorControlPointHandleTag>(reg) &&
             !ecs::anyWith<VectorEditTag>(reg)) {
    return;
  }
  cleanUpVectorMode(scene);
}

}  // namespace qor::editor
