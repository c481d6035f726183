// The render systems the engine's schedule names, owed by the rendering area
// (scene rendering and presentation): they draw and present nothing yet. The
// rendering contexts and service are built (engine/compute/) and included
// here for the engine's construction.
#pragma once

#include "engine/compute/compute_context.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/model/compute/blit_components.h"
#include "engine/shells/shell_systems.h"

namespace qor::compute {

class BlitToScreenSystem final : public shells::UnbuiltSystem<BlitToScreenSystem> {};

}  // namespace qor::compute
