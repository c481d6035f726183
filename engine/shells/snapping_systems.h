// The handle snapping system the engine's schedule names. Owed by the
// transform editing and snapping area: until it is built it snaps nothing.
// Its tags are in engine/model/snapping/.
#pragma once

#include "engine/model/snapping/snapping_components.h"
#include "engine/shells/shell_systems.h"

namespace qor::snapping {

class HandleSnapSystem final : public shells::UnbuiltSystem<HandleSnapSystem> {};

}  // namespace qor::snapping
