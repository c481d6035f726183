// The rendering context, the rendering service and the render systems the
// engine's construction and schedule name. The contexts and the service are
// built (engine/compute/); the render systems are owed by the rendering area
// (scene rendering and presentation) and draw and present nothing yet.
#pragma once

#include "engine/compute/compute_context.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/model/compute/blit_components.h"
#include "engine/shells/shell_systems.h"

namespace qor::compute {

class BlitToScreenSystem final : public shells::UnbuiltSystem<BlitToScreenSystem> {};

}  // namespace qor::compute
