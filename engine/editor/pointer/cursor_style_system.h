// Tells the host which cursor to show and at which angle: the cursor of the
// dragged or hovered handle, or "move not permitted" over a selected block
// that may not be moved; kept in the editor state, written only when it
// changes and left alone in text editing.
#pragma once

#include <memory>

#include "engine/core/core_fwd.h"
#include "engine/entities/functional_system.h"

namespace qor::editor {

std::unique_ptr<entities::FunctionalSystem> createUpdateCursorStyleSystem(core::ServiceRegistry& services);

}  // namespace qor::editor
