/*
 * Helpers through which the crop systems find their block, compute a moved crop and store it. The
 * block is derived from the selection on each call and not remembered, so a changed selection
 * takes effect at once. An edit usually reads the crop with cropOf, derives a new one, stores it
 * with applyEditedCrop and asks for an undo step once it is finished.
 */
#include "engine/editor/crop/crop_edit_mode.h"

#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/crop_fit.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/editor/transform/transform_interactions.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

// Hidden blocks do not count: one hidden and one visible block give the visible one, while two
// visible blocks give null, as there is no single block to crop.
ecs::Entity findCropBlock(const entities::SceneEntitiesService& entities) {
  const auto* selected = entities.registry.findStorage<selection::SelectedTag>();
  if (selected == nullptr) return ecs::nullEntity;
  ecs::Entity found = ecs::nullEntity;
  for (const ecs::Entity e : *selected) {
    if (entities.registry.allOf<designblocks::HiddenTag>(e)) continue;
    if (found != ecs::nullEntity) return ecs::nullEntity;
    found = e;
  }
  return found;
}

bool getCropEditBlock(const EditorState& state, const entities::SceneEntitiesService& entities) {
  if (state.editMode != kCropEditModeId) return false;
  const ecs::Entity block = findCropBlock(entities);
  return block != ecs::nullEntity && designblocks::DesignBlockUtils::isCroppable(entities, block);
}

// Returns a copy, so a caller can keep the old crop while the component changes.
types::Crop cropOf(const ecs::Registry& registry, ecs::Entity block) {
  const auto* crop = registry.tryGet<types::Crop>(block);
  return crop != nullptr ? *crop : types::Crop{};
}

// Takes the origin in frame pixels but stores the clamped result as fractions of the frame: an
// origin of -20 in a 200 wide frame becomes -0.1 if the clamp allows it. Scale and rotation stay
// as they are.
types::Crop cropMovedTo(const types::Crop& crop, const glm::vec2& origin, const glm::vec2& size) {
  const glm::mat4 placement = designblocks::DesignBlockUtils::cropPlacement(crop, size.x, size.y);
  const glm::vec2 t = clampCropTranslation(origin, placement, types::invertTransform(placement), size);
  types::Crop next = crop;
  next.translationX = t.x;
  next.translationY = t.y;
  return next;
}

// The product applies from right to left: local to parent, then to the world, then to the screen.
// A block without LocalToParent counts as placed at its parent's origin.
glm::mat4 blockLocalToScreen(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const auto* local = entities.registry.tryGet<scene::LocalToParent>(block);
  const ecs::Entity sceneBlock = scene::getSceneOf(entities, block);
  return scene::getCameraMatrix(entities, sceneBlock, ecs::nullEntity) * scene::getAncestorWorldMatrix(entities, block) *
         (local != nullptr ? local->value : glm::mat4(1.0f));
}

void applyEditedCrop(core::ServiceRegistry& services, entities::SceneEntitiesService& entities, ecs::Entity block,
                     const types::Crop& before, const types::Crop& after) {
  auto& registry = entities.registry;
  setCropValue(services, entities, block, before, after);
  // Runs even when before and after are equal, which is how a drag takes a block out of Contain. A
  // block without a fill mode is not given one.
  if (registry.allOf<types::ContentFillMode>(block) &&
      registry.get<types::ContentFillMode>(block) != types::ContentFillMode::Crop) {
    registry.patch<types::ContentFillMode>(block, [](types::ContentFillMode& m) { m = types::ContentFillMode::Crop; });
  }
}

void requestCropHistoryStep(entities::SceneEntitiesService& entities, ecs::Entity block) {
  if (entities.registry.allOf<designblocks::OutOfPageTag>(block)) return;
  requestHistoryStep(entities, scene::getSceneOf(entities, block), "action.image.crop");
}

}  // namespace qor::editor
