// The gizmo renderer: draws the gizmo entities of the scene registry (the
// editor's overlay shapes, engine/model/scene/gizmo_components.h) and the
// interactive handles over the rendered scene, then the frame destroys the
// gizmos with clearGizmos, so each lives for one rendered frame.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/gfx/core/gfx_fwd.h"

namespace qor::scene {

// What the scene render frame hands to the renderer.
struct GizmoRenderParams {
  // World to camera (the inverse of the camera's world matrix).
  glm::mat4 viewMatrix{1.0f};
  glm::mat4 projection{1.0f};
  glm::mat4 viewProjection{1.0f};
  float pixelRatio = 1.0f;
  // Shift of the viewport centre by the safe-area insets, screen pixels.
  glm::vec2 viewportOffset{0.0f, 0.0f};
  // 1, or the factor by which a clamped frame is drawn smaller.
  float renderScale = 1.0f;
};

class GizmoRenderer : public core::Service<GizmoRenderer> {
 public:
  // Draws every gizmo that is not hidden and whose parent has a world
  // matrix, and the handles, in the fixed pass order (ordinary lines first,
  // snapping guides above the handles). At entry the canvas carries the
  // scene's world-to-device transform; its save stack is as before after
  // the call. The camera entity must carry a Camera.
  void render(core::ServiceRegistry& services, ecs::Entity camera, gfx::Canvas& canvas,
              const GizmoRenderParams& params) const;
  // Destroys every entity that carries a gizmo component (announcing each),
  // whether it was drawn or not. Handles are not touched.
  void clearGizmos(entities::SceneEntitiesService& scene) const;
};

}  // namespace qor::scene
