// The built-in editor actions that the engine's areas run, registered in one
// place once the registry has its keys and schemas: history and nudging,
// selection, the transform and the view actions. The facade adds those it
// runs itself (text, appearance, timeline and lifecycle actions).
#pragma once

#include "engine/core/core_fwd.h"

namespace qor::core {
class ActionRegistry;
}

namespace qor::runtime {

void registerEngineActions(core::ActionRegistry& actions, core::ServiceRegistry& services);

}  // namespace qor::runtime
