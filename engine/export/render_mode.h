// The engine's render mode (0 editing, 1 export, 2 thumbnails) in the
// engine state of the engine-global registry, which exports set for their
// time and put back; a change is an update listeners see.
#pragma once

#include <cstdint>

#include "engine/core/core_fwd.h"

namespace qor::exports {

std::uint32_t renderMode(core::ServiceRegistry& services);
void setRenderMode(core::ServiceRegistry& services, std::uint32_t mode);

}  // namespace qor::exports
