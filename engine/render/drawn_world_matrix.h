// The world matrix a block is drawn with: its animated world matrix while an
// animation moves it, else its plain one.
#pragma once

#include <glm/mat4x4.hpp>

#include "engine/ecs/fwd.h"

namespace qor::editor {

// Null when the block has neither matrix (it has not been placed yet).
const glm::mat4* drawnWorldMatrix(const ecs::Registry& registry, ecs::Entity block);

}  // namespace qor::editor
