// The scene brought up to date outside the frame loop for a drawing of its
// own (a traced outline; an export without the drawing, below): every
// system runs once with the scene
// marked for export and drawn into a one-pixel canvas in place of the
// display, so that what the systems and the drawing start loading is under
// way afterwards and nothing reaches the screen (the state service's
// offscreen update). An engine without a compute context has no canvas to
// draw into and only runs its systems.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::render {

// `pixelRatio` scales the one-pixel canvas: the pixels per unit of the
// drawing to come.
void runOffscreenUpdate(core::ServiceRegistry& services, ecs::Entity scene, float pixelRatio);
// The same pass with the scene marked for export but not drawn: the systems
// alone bring it up to date.
void runOffscreenSystems(core::ServiceRegistry& services, ecs::Entity scene);

}  // namespace qor::render
