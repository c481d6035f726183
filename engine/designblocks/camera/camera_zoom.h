// Zooming a camera about a point of its output.
#pragma once

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::editor {

// The camera's zoom is held at its lower (upper) limit.
struct CameraZoomMinClampedTag {};
struct CameraZoomMaxClampedTag {};

}  // namespace qor::editor

namespace qor::designblocks::DesignBlockUtils {

// Sets the camera's zoom to `zoom`, moving its position (the scene point at
// the centre of the output) so that the scene point under `anchor` stays
// under it, unless the zoom is held at a limit, and then panning by `pan`.
// `anchor` and `pan` are output pixels. Returns the zoom written. A zoom
// that is not a positive finite number, or a non-finite anchor or pan,
// changes nothing and returns the current zoom. The camera must have Camera
// and Position.
float zoomCameraAboutPoint(entities::SceneEntitiesService& entities, ecs::Entity camera, const glm::vec2& anchor,
                           const glm::vec2& pan, float zoom);

}  // namespace qor::designblocks::DesignBlockUtils
