// The rendering contexts and service (engine/compute/) and the blit tag,
// included here for the engine's construction. The render systems
// themselves are in engine/render/.
#pragma once

#include "engine/compute/compute_context.h"
#include "engine/compute/skia_compute_service.h"
#include "engine/model/compute/blit_components.h"
