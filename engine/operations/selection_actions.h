// The editor actions that replace the selection ("select", "selection.all",
// "select.byType"), move it a little ("nudge"), and the notifications of
// pointer input that the engine's own actions accept and leave alone
// ("secondaryAction", "drag.begin", "drag.end").
#pragma once

#include "engine/core/core_fwd.h"

namespace qor::core {
class ActionRegistry;
}

namespace qor::editor {

// Registers the actions, replacing what is registered under their keys.
void registerSelectionActions(core::ActionRegistry& registry, core::ServiceRegistry& services);

}  // namespace qor::editor
