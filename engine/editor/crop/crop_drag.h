// The per-frame steps of crop handle drags, shared by the crop edit system
// and its callers: scaling the content from an outer handle and resizing
// the frame from an inner handle.
#pragma once

#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/fwd.h"
#include "engine/entities/entities_fwd.h"
#include "engine/model/editor/edit_mode_components.h"

namespace qor::designblocks {
class DesignBlocksRegistry;
}

namespace qor::editor {

// Scales the block's content uniformly about the content corner opposite
// the dragged outer handle, from the block's InitialCrop, so that the
// dragged corner follows the pointer; never below the factor at which the
// content still covers the frame. Nothing changes without InitialCrop, for
// an empty frame or when the result would not be finite.
void scaleCropFromOuterHandle(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                              ecs::Entity block, ecs::Entity handle);

// Applies a drag of the inner crop handle at `handle` (relative to the
// frame): at the first frame (or when a record is missing) records the
// block's frame, crop, world matrix and camera matrix; while the drag goes
// on resizes the frame from those records by `drag` (screen pixels since the
// drag began) so that the content keeps its place; at the last frame drops
// the records and asks for the undo step.
void resizeCropFrame(designblocks::DesignBlocksRegistry& blocks, entities::MainEntitiesService& main,
                     entities::SceneEntitiesService& entities, ecs::Entity block, DragState state,
                     const glm::vec2& drag, const glm::vec2& handle, bool wholeUnits, bool keepAspect);

// Removes what a crop drag keeps on the block: the initial records, the
// crop and transform interaction tags.
void dropCropDragRecords(ecs::Registry& registry, ecs::Entity block);

}  // namespace qor::editor
