// The camera functions over the scene registry: the zoom level the API
// reports, the viewport centre and zoom-to-block framing. The arithmetic is
// in camera_maths.h.
#pragma once

#include <optional>

#include <glm/vec2.hpp>

#include "engine/designblocks/camera/camera_maths.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::editor {

// The camera's zoom relative to its scene's design unit (1: one scene pixel
// at the scene's resolution per output pixel). Always engaged; a camera
// without a scene or scene props reports its plain zoom.
std::optional<float> getCameraZoomLevel(const ecs::Entity& camera, entities::SceneEntitiesService& entities);

// The scene point at the centre of the visible output, allowing for insets
// (left, top, right, bottom in logical pixels).
glm::vec2 getViewportCenter(entities::SceneEntitiesService& entities, ecs::Entity camera, const EdgeInsets& insets);

// The camera position and zoom that frame `block` (a scene frames its
// content) inside the output less paddings and insets, with room for the
// page title when asked.
FramingTarget computeZoomToBlockTarget(const ecs::Entity& camera, entities::SceneEntitiesService& entities,
                                       const ecs::Entity& block, const EdgeInsets& paddings, const EdgeInsets& insets,
                                       bool withPageTitle);

// Computes the target and moves the camera there: the zoom is written when
// it differs by more than 0.001, each position member only when it changes.
// Non-finite values are never written.
void computeZoomToBlockCamera(const ecs::Entity& camera, entities::SceneEntitiesService& entities,
                              const ecs::Entity& block, const EdgeInsets& paddings, const EdgeInsets& insets,
                              bool withPageTitle);

}  // namespace qor::editor
