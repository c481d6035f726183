/*
 * Watches the vector edit mode on each update and takes it down when it ends. With a block to
 * edit, path data belonging to another shape is dropped and a double click away from the handles
 * leaves the mode. Without one, the mode is left at once. If another mode is already set,
 * remaining handles or tags still trigger the cleanup, which works from the components found in
 * the scene and not from the mode.
 */
#include "engine/editor/exit_vector_mode.h"

#include <vector>

#include "engine/core/service_registry.h"
#include "engine/editor/edit_mode.h"
#include "engine/editor/interaction_queries.h"
#include "engine/editor/vector_edit_handles.h"
#include "engine/editor/vector_edit_queries.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/vector_edit_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/selection/selection_components.h"
#include "engine/selection/input_queries.h"

namespace qor::editor {

namespace {

using ecs::Entity;

template <typename T>
bool anyVectorModeHolder(const ecs::Registry& reg) {
  const auto* set = reg.findStorage<T>();
  return set != nullptr && !set->empty();
}

template <typename... T>
void removeVectorComponents(ecs::Registry& reg, Entity e) {
  (reg.remove<T>(e), ...);
}

// Returns a copy, since the callers remove the very component whose storage is being listed;
// walking the storage itself would change it underfoot.
template <typename T>
std::vector<Entity> vectorModeHolders(const ecs::Registry& reg) {
  const auto* set = reg.findStorage<T>();
  return set != nullptr ? std::vector<Entity>(set->begin(), set->end()) : std::vector<Entity>{};
}

// Drops the path being edited but keeps VectorEditTag and the edit mode, so the block stays in the
// mode without the old shape's points.
void discardPathData(entities::SceneEntitiesService& scene, Entity block) {
  destroyVectorEditHandles(scene);
  removeVectorComponents<VectorEditPathData, OriginalVectorPathData, VectorEditBendModeActive, VectorEditAddModeActive,
             VectorEditDeleteModeActive, VectorPathIsBeingEditedTag, PendingVectorNodeSelection,
             PendingVectorControlPointSelection>(scene.registry, block);
}

void cleanUpVectorMode(entities::SceneEntitiesService& scene) {
  destroyVectorEditHandles(scene);
  auto& reg = scene.registry;
  // HideHandlesAndOutline is taken only from holders of VectorEditTag, so the tag has to stay
  // until this loop is done. Blocks that carry HideHandlesAndOutline without the tag keep it.
  for (const Entity e : vectorModeHolders<VectorEditTag>(reg)) {
    removeVectorComponents<selection::HideHandlesAndOutline, VectorEditBendModeActive, VectorEditAddModeActive,
               VectorEditDeleteModeActive>(reg, e);
  }
  for (const Entity e : vectorModeHolders<VectorEditTag>(reg)) reg.remove<VectorEditTag>(e);
  for (const Entity e : vectorModeHolders<VectorPathIsBeingEditedTag>(reg)) reg.remove<VectorPathIsBeingEditedTag>(e);
  for (const Entity e : vectorModeHolders<HoveredVectorSegment>(reg)) reg.remove<HoveredVectorSegment>(e);
  for (const Entity e : vectorModeHolders<SelectedVectorSegment>(reg)) reg.remove<SelectedVectorSegment>(e);
  const auto withData = vectorModeHolders<VectorEditPathData>(reg);
  const auto withOriginal = vectorModeHolders<OriginalVectorPathData>(reg);
  for (const Entity e : withData) reg.remove<VectorEditPathData>(e);
  for (const Entity e : withOriginal) reg.remove<OriginalVectorPathData>(e);
}

// Needs both tags on the same entity: a hovered handle that cannot be dragged does not count.
bool pointerOverDragHandle(const ecs::Registry& reg) {
  auto& r = const_cast<ecs::Registry&>(reg);
  return r.view<HoveredHandleTag, DragHandleTag>().begin() != r.view<HoveredHandleTag, DragHandleTag>().end();
}

// True when the double click ends the mode.
bool doubleClickAway(const entities::MainEntitiesService& main, const entities::SceneEntitiesService& scene) {
  const auto& input = getSingletonComponent<inputs::InputState>(const_cast<ecs::Registry&>(main.registry));
  return input.changed && inputs::isDoubleClickRelease(input) && !pointerOverDragHandle(scene.registry) &&
         !anyVectorModeHolder<DragState>(scene.registry);
}

}  // namespace

// Three cases reach the cleanup: the user double-clicked away, the mode lost its block, or another
// mode was set while handles or tags remained.
void ExitVectorModeSystem::update(core::ServiceRegistry& registry) const {
  auto& scene = registry.get<entities::SceneEntitiesService>();
  auto& main = registry.get<entities::MainEntitiesService>();
  const auto& state = getSingletonComponent<EditorState>(main.registry);
  auto& reg = scene.registry;
  if (getVectorEditBlock(state, scene)) {
    const Entity block = findSelectedVisibleBlock(scene);
    const auto* data = reg.tryGet<VectorEditPathData>(block);
    const auto* shape = reg.tryGet<designblocks::DesignBlockShape>(block);
    // The block can be given a different shape while the mode runs; the path data names the shape
    // it was read from, so a mismatch shows that it is out of date.
    if (data != nullptr && shape != nullptr && data->shape != shape->value) discardPathData(scene, block);
    // The mode goes on, and the cleanup must not run.
    if (!doubleClickAway(main, scene)) return;
    setEditMode(main.registry, reg, kTransformEditModeId);
  } else if (state.editMode == "qor/editMode/vector") {
    setEditMode(main.registry, reg, kTransformEditModeId);
  } else if (!anyVectorModeHolder<VectorAnchorHandleTag>(reg) && !anyVectorModeHolder<VectorControlPointHandleTag>(reg) &&
             !anyVectorModeHolder<VectorEditTag>(reg)) {
    // Nothing is left over, which is the usual end of an update outside the mode.
    return;
  }
  cleanUpVectorMode(scene);
}

}  // namespace qor::editor
