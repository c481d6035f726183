// Drawing a video fill: the fill's type picks the shown source and gives
// the frame of the owner's playback time, drawn like an image fill over the
// frame (with the block's crop); nothing while no frame is there yet.
#pragma once

#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/core/gfx_fwd.h"

namespace qor::render {

// False when `fill` is no video fill.
bool drawVideoFill(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity block, ecs::Entity fill,
                   const gfx::Path& outline, glm::vec2 frame);

}  // namespace qor::render
