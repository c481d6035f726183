/*
 * Packs a pointer selection into an entity of its own, which carries the camera and the point or
 * frame to test. A caller gets the camera from rootSceneCamera first and has to handle null,
 * because the request functions pass on what they are given.
 */
#include "engine/editor/selection/selection_request.h"

#include "engine/entities/entities_service.h"
#include "engine/entities/entity_destroy_system.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

namespace {

using CameraRef = entities::EntityRef<designblocks::Camera>;

// The destroy tag is set at creation, so nobody has to remember to remove an answered request.
template <typename Request>
void addRequest(entities::SceneEntitiesService& scene, ecs::Entity camera, const Request& request) {
  auto& reg = scene.registry;
  const ecs::Entity e = reg.create();
  reg.emplace<CameraRef>(e, CameraRef{camera});
  reg.emplace<Request>(e, request);
  reg.emplace<entities::EntityDestroyTag>(e);
}

}  // namespace

ecs::Entity rootSceneCamera(const entities::SceneEntitiesService& scene) {
  // The storage is null when no root scene tag was ever used in this registry.
  const auto& storage = scene.registry.findStorage<scene::RootSceneTag>();
  if (storage == nullptr || storage->empty()) return ecs::nullEntity;
  // With several tagged scenes the last in the storage is taken.
  const ecs::Entity root = storage->at(storage->size() - 1);
  const ecs::Entity camera = scene::findCameraOfScene(scene, root);
  return scene.registry.valid(camera) ? camera : ecs::nullEntity;
}

void requestPointSelection(entities::SceneEntitiesService& scene, ecs::Entity camera,
                           const selection::SelectionPoint& point) {
  addRequest(scene, camera, point);
}

void requestFrameSelection(entities::SceneEntitiesService& scene, ecs::Entity camera,
                           const selection::SelectionFrame& frame) {
  addRequest(scene, camera, frame);
}

}  // namespace qor::editor
