// The scene brought up to date outside the frame loop: every system runs
// once with the scene marked for export, so that what the systems start
// loading is under way afterwards and nothing reaches the screen (the state
// service's offscreen update). A traced outline also has the scene drawn
// into a one-pixel canvas in place of the display, so that what the drawing
// starts loading is under way too; an export brings the scene up to date
// without that drawing. An engine without a compute context has no canvas to
// draw into and only runs its systems.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::render {

// `drawn` draws the scene into the one-pixel canvas; without it the systems
// alone run.
void runOffscreenUpdate(core::ServiceRegistry& services, ecs::Entity scene, bool drawn);

}  // namespace qor::render
