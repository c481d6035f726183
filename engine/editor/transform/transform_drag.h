// Applying a resize handle's drag to the selected blocks: every selected,
// visible block is resized about the anchor opposite the handle (uniformly
// with `keepAspectRatio`), never below a minimum on-screen size, within its
// movement constraint, rounded to whole units on request.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"

namespace qor::core {
class ServiceRegistry;
}

namespace qor::editor {

struct TransformDrag {
  // 0 on the drag's first update, 1 while it goes on, 2 when it ends (then
  // nothing changes).
  std::uint8_t phase = 0;
  // The handle's position on the reference frame; each coordinate 0, 0.5
  // or 1.
  glm::vec2 handle{1.0f, 1.0f};
  glm::vec2 currentPosition{0.0f, 0.0f};
  glm::vec2 startPosition{0.0f, 0.0f};
  glm::mat4 worldToScreen{1.0f};
  // The single block's frame size at drag start, (0, 0) for none.
  glm::vec2 initialDimensions{0.0f, 0.0f};
  bool keepAspectRatio = false;
  bool rotateWhileResizing = false;
  bool keepAutoSizes = false;
  bool cropResize = false;
  bool roundToWholeUnits = false;
  // The blocks to resize, the first being the reference; empty: the
  // selected, visible blocks. A target other than the selection is passed
  // here rather than selected for the call.
  std::vector<ecs::Entity> targets;
};

void applyTransformDrag(core::ServiceRegistry& services, const TransformDrag& drag);

}  // namespace qor::editor
