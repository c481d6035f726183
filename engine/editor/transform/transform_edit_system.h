// Turns drags of the transform handles into edits of the selected blocks:
// moves, resizes and rotations (each ending in one undo step), and the
// automatic text size of a double-clicked resize handle. Works on the drag
// state the handle systems left in the previous pass.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/entities/system.h"

namespace qor::editor {

class TransformEditSystem final : public entities::System<TransformEditSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

struct FrameSizeAndWorldTransform {
  glm::vec2 size{0.0f, 0.0f};
  glm::mat4 worldTransform{1.0f};
};
// The frame's width and height (0 without a frame) and the world transform
// (identity without one).
FrameSizeAndWorldTransform getFrameSizeAndWorldTransform(const entities::SceneEntitiesService& entities,
                                                         ecs::Entity entity);

}  // namespace qor::editor
