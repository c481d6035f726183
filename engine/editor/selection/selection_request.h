// Selection requests made from pointer input: a short-lived scene entity
// with the root scene's camera, the request and EntityDestroyTag; the hit
// test answers it later in the same pass.
#pragma once

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/model/selection/selection_components.h"

namespace qor::editor {

// The root scene's camera when it is alive, else null.
ecs::Entity rootSceneCamera(const entities::SceneEntitiesService& scene);
void requestPointSelection(entities::SceneEntitiesService& scene, ecs::Entity camera,
                           const selection::SelectionPoint& point);
void requestFrameSelection(entities::SceneEntitiesService& scene, ecs::Entity camera,
                           const selection::SelectionFrame& frame);

}  // namespace qor::editor
