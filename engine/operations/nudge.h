// Nudging: moving the selected blocks by a small offset given in pixels.
#pragma once

#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"

namespace qor::editor {

// Moves every visible selected block that may be moved by `pixels`,
// converted into the scene's design unit, and records one undo step when
// any moved. Moves nothing outside the transform mode, for a zero offset,
// without a visible selection, when a selected block is detached or
// transform-locked, or without a scene and its camera. True when a block
// moved.
bool nudgeSelectedBlocks(core::ServiceRegistry& services, glm::vec2 pixels);

}  // namespace qor::editor
