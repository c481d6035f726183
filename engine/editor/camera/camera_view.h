// The scene and camera a block id stands for, and the camera's zoom level
// in the units of the scene's design unit.
#pragma once

#include <tuple>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/result/result.h"

namespace qor::editor {

// The scene of a block by walking up: a scene is its own, a block with a
// SceneRef has the referenced one, otherwise its parent's; null when the
// walk ends without one.
ecs::Entity findSceneOfBlock(const entities::SceneEntitiesService& entities, ecs::Entity block);

// For a camera: the camera and its scene; for any other block: the block as
// the scene and that scene's camera. "BLOCK.UNKNOWN" for an unknown block,
// "EDITOR.CAMERA_ENTITY_INVALID" when no live camera is found, then
// "EDITOR.SCENE_ENTITY_INVALID" when the scene is not live.
Result<std::tuple<ecs::Entity, ecs::Entity>> getSceneAndCameraEntities(const entities::SceneEntitiesService& entities,
                                                                       ecs::Entity block);

// The camera's zoom divided by the pixels per design unit of its scene.
Result<float> getZoomLevel(core::ServiceRegistry& services, ecs::Entity block);

// Switches auto-fit off for the scene, then sets the camera's zoom to the
// level times the pixels per design unit. "EDITOR.VALUE_NOT_FINITE" for NaN
// and the infinities; "BLOCK.PROPERTY_VALUE_OUT_OF_RANGE" for a level of 0
// or less, or one whose zoom is beyond the largest float, which a saved
// scene would not load. A refused level changes nothing.
Result<void> setZoomLevel(core::ServiceRegistry& services, ecs::Entity block, float level);

// The pixels per design unit of the scene (1 without scene props).
float sceneZoomScale(const entities::SceneEntitiesService& entities, ecs::Entity scene);

}  // namespace qor::editor

namespace qor::editor {

// A page is being moved or transformed: some page carries
// TransformIsBeingEditedTag or PositionIsBeingEditedTag. The camera systems
// leave the camera alone meanwhile.
bool pageIsBeingTransformed(const ecs::Registry& registry);

}  // namespace qor::editor
