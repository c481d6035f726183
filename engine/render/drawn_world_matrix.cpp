/*
 * Prefers the animated matrix and falls back to the plain one; the returned pointer leads into the
 * registry, so read it before those components change or go.
 */
#include "engine/render/drawn_world_matrix.h"

#include "engine/ecs/registry.h"
#include "engine/model/layout/animated_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::editor {

const glm::mat4* drawnWorldMatrix(const ecs::Registry& registry, ecs::Entity block) {
  if (const auto* animated = registry.tryGet<animation::Animated<scene::LocalToWorld>>(block)) return &animated->value;
  if (const auto* plain = registry.tryGet<scene::LocalToWorld>(block)) return &plain->value;
  return nullptr;
}

}  // namespace qor::editor
