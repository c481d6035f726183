// A double click on a block enters its edit mode: "crop.enter" for a
// croppable block when double clicks crop and its crop scope allows it,
// else "text.edit" for a text-editable block.
#pragma once

#include <memory>

#include "engine/core/core_fwd.h"
#include "engine/entities/functional_system.h"

namespace qor::editor {

std::unique_ptr<entities::FunctionalSystem> createChangeEditModeAfterDoubleClickSystem(core::ServiceRegistry& services);

}  // namespace qor::editor
