// What the crop edit systems share: whether the crop mode has a block, the
// block it crops, the crop of a block, its content transform and the
// transform from the block's local space to the screen, and the clean-up
// of the crop mode's handles and gizmos.
#pragma once

#include <glm/mat4x4.hpp>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/editor/editor_components.h"
#include "engine/types/value_types.h"

namespace qor::editor {

struct EditorState;

// True in the crop edit mode when exactly one block is selected and not
// hidden, and that block is croppable.
bool getCropEditBlock(const EditorState& state, const entities::SceneEntitiesService& entities);

// The one selected block that is not hidden (null when there is none or
// several).
ecs::Entity findCropBlock(const entities::SceneEntitiesService& entities);

// The block's crop, the neutral crop (1, 1, 0, 0, 0) without one.
types::Crop cropOf(const ecs::Registry& registry, ecs::Entity block);

// The crop with its content origin moved to `origin` (frame pixels), as far
// as the content keeps covering a frame of `size`.
types::Crop cropMovedTo(const types::Crop& crop, const glm::vec2& origin, const glm::vec2& size);

// The block's local space to the screen: the camera matrix of its scene,
// the world matrix of its nearest ancestor that is neither a group nor a
// track, and its LocalToParent.
glm::mat4 blockLocalToScreen(const entities::SceneEntitiesService& entities, ecs::Entity block);

// Stores the crop `after` on the block (a page whose settings ask for it
// first moves its children with the content) and puts a present
// ContentFillMode to Crop. A crop with a number that is not finite is
// refused.
void applyEditedCrop(core::ServiceRegistry& services, entities::SceneEntitiesService& entities, ecs::Entity block,
                     const types::Crop& before, const types::Crop& after);

// Asks for the undo step "action.image.crop" on the block's scene, unless
// the block lies outside its page.
void requestCropHistoryStep(entities::SceneEntitiesService& entities, ecs::Entity block);

// Destroys every entity carrying Tag, each announced first.
template <typename Tag>
void destroyAllWith(entities::SceneEntitiesService& entities) {
  const auto* storage = entities.registry.findStorage<Tag>();
  if (storage != nullptr && !storage->empty()) entities.destroyEntities(*storage);
}

}  // namespace qor::editor
