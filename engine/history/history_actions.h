// The editor actions "history.undo" and "history.redo": they step through
// the active history in the next update and are enabled while a step is
// available.
#pragma once

#include "engine/core/core_fwd.h"

namespace qor::core {
class ActionRegistry;
}

namespace qor::editor {

// Registers both actions, replacing what is registered under their keys.
void registerHistoryActions(core::ActionRegistry& registry, core::ServiceRegistry& services);

}  // namespace qor::editor
