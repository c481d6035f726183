// Reports a release of the right mouse button as the editor action
// "secondaryAction" with the hovered block (or null) and the pointer.
#pragma once

#include <memory>

#include "engine/core/core_fwd.h"
#include "engine/entities/functional_system.h"

namespace qor::editor {

std::unique_ptr<entities::FunctionalSystem> createSecondaryActionDispatchSystem(core::ServiceRegistry& services);

}  // namespace qor::editor
