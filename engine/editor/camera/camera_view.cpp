/*
 * Turns a block id into a scene and its camera, and converts between the zoom stored in the camera
 * and the level a caller sees. Reading divides by the scene's scale and writing multiplies by it,
 * so a level that was set reads back the same apart from rounding. The last function tells the
 * camera systems whether a page is being edited.
 */
#include "engine/editor/camera/camera_view.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "engine/core/service_registry.h"
#include "engine/designblocks/camera/camera_maths.h"
#include "engine/designblocks/base/stored_value_bounds.h"
#include "engine/editor/camera/zoom_auto_fit.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/block_checks.h"
#include "engine/scene/block_checks.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

ecs::Entity findSceneOfBlock(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  // A tree has fewer ancestors than blocks; the bound only guards against a
  // broken tree.
  for (std::size_t steps = registry.alive(); steps > 0 && registry.valid(block); --steps) {
    if (registry.allOf<scene::SceneTag>(block)) return block;
    if (const auto* ref = registry.tryGet<scene::SceneRef>(block)) return ref->value;
    const auto* parent = registry.tryGet<scene::Parent>(block);
    if (parent == nullptr) break;
    block = parent->value;
  }
  // Reached for an id that isn't valid, for a block without a parent, and when the steps run out.
  return ecs::nullEntity;
}

Result<std::tuple<ecs::Entity, ecs::Entity>> getSceneAndCameraEntities(const entities::SceneEntitiesService& entities,
                                                                       ecs::Entity block) {
  // Comes first, so the component lookups below only see a known block.
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  ecs::Entity sceneEntity = ecs::nullEntity;
  ecs::Entity camera = ecs::nullEntity;
  if (registry.allOf<designblocks::Camera>(block)) {
    camera = block;
    sceneEntity = scene::getSceneOf(entities, block);
  } else {
    // The block is taken as the scene without walking up to its parents, so callers pass a scene
    // or a camera.
    sceneEntity = block;
    camera = scene::findCameraOfScene(entities, block);
  }
  // The camera is checked before the scene, so when both are missing the camera error is the one
  // reported.
  if (scene::isNullId(camera) || !registry.valid(camera)) return makeError(ErrorId::EDITOR_CAMERA_ENTITY_INVALID);
  if (scene::isNullId(sceneEntity) || !registry.valid(sceneEntity)) {
    return makeError(ErrorId::EDITOR_SCENE_ENTITY_INVALID);
  }
  return std::tuple{sceneEntity, camera};
}

float sceneZoomScale(const entities::SceneEntitiesService& entities, ecs::Entity scene) {
  const ecs::Registry& registry = entities.registry;
  // A factor of 1 leaves the zoom as stored, so callers need no special case for a scene that is
  // gone or has no props.
  if (!registry.valid(scene)) return 1.0f;
  const auto* props = registry.tryGet<designblocks::SceneProps>(scene);
  if (props == nullptr) return 1.0f;
  return designUnitZoomFactor(props->designUnit, props->dpi);
}

Result<float> getZoomLevel(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  QOR_TRY(const auto found, getSceneAndCameraEntities(entities, block));
  const auto [sceneEntity, camera] = found;
  const auto* props = entities.registry.tryGet<designblocks::Camera>(camera);
  // A camera entity without the Camera component reads as zoom 1.
  const float zoom = props != nullptr ? props->zoomLevel : 1.0f;
  // With 4 pixels per design unit, a stored zoom of 2 reads as level 0.5.
  return zoom / sceneZoomScale(entities, sceneEntity);
}

Result<void> setZoomLevel(core::ServiceRegistry& services, ecs::Entity block, float level) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  QOR_TRY(const auto found, getSceneAndCameraEntities(entities, block));
  const auto [sceneEntity, camera] = found;
  if (!std::isfinite(level)) return operations::notFiniteError(level);
  // The camera keeps a zoom that its document keeps: above 0, and a finite
  // float once converted by the scene's design unit.
  const float scale = sceneZoomScale(entities, sceneEntity);
  // The product can overflow although the level is finite, hence the second finite check below. A
  // level of 0.5 at scale 4 is stored as 2.
  const float raw = level * scale;
  if (!designblocks::withinStoredBound(designblocks::kPositiveValues, raw) || !std::isfinite(raw)) {
    return designblocks::storedValueOutOfRange(
        "camera/zoomLevel", level, fmt::format("above 0 and at most {}", std::numeric_limits<float>::max() / scale));
  }
  (void)disableZoomAutoFit(services, sceneEntity);
  ecs::Registry& registry = entities.registry;
  // Auto-fit is off by now, since it is switched off once the level has passed all checks. A
  // camera entity without the Camera component still counts as success, with no zoom stored.
  if (!registry.allOf<designblocks::Camera>(camera)) return {};
  registry.patch<designblocks::Camera>(camera, [raw](designblocks::Camera& c) { c.zoomLevel = raw; });
  return {};
}

}  // namespace qor::editor

namespace qor::editor {

// Null storage means that no entity has had the component yet, which counts the same as an empty
// one.
bool pageIsBeingTransformed(const ecs::Registry& registry) {
  const auto* pages = registry.findStorage<designblocks::PageTag>();
  if (pages == nullptr || pages->empty()) return false;
  auto anyPageWith = [&](const auto* tagged) {
    if (tagged == nullptr) return false;
    // Walks the entities being edited and looks each one up among the pages, so the cost follows
    // the number of edits and not the number of pages.
    for (const ecs::Entity e : tagged->packed()) {
      if (pages->contains(e)) return true;
    }
    return false;
  };
  return anyPageWith(registry.findStorage<TransformIsBeingEditedTag>()) ||
         anyPageWith(registry.findStorage<PositionIsBeingEditedTag>());
}

}  // namespace qor::editor
