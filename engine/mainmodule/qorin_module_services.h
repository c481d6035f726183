// The creation of all services of the main module.
#pragma once

#include "engine/core/core_fwd.h"

namespace qor::mainmodule {

// Creates and registers the 37 services of the main module in their fixed
// order (the pre-update, post-update and reset walks run over them
// backwards). A command registry registered earlier is kept.
void registerServices(core::ServiceRegistry& services);

}  // namespace qor::mainmodule
