// Selection requests (screen pixels of a camera) become hit-test requests
// (scene coordinates of the camera's scene), with the same mode.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/entities/system.h"

namespace qor::designblocks {
struct Camera;
}

namespace qor::hittest {

// The scene point under a pixel of the camera's output (origin top left, y
// down): the inverse of the camera's orthographic projection after its view.
// For a camera translated by (tx, ty): (tx + (x - W/2)/z, ty + (y - H/2)/z).
glm::vec2 screenToScene(const designblocks::Camera& camera, const glm::mat4& cameraWorld, const glm::vec2& screen);

class SelectionToHitpointSystem final : public entities::System<SelectionToHitpointSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

class SelectionFrameToHitFrameSystem final : public entities::System<SelectionFrameToHitFrameSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::hittest
