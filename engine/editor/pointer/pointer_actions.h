// Editor actions that pointer editing needs: "text.edit" switches to the
// text edit mode (the double click runs it); "group.enter" and "group.exit"
// move the sole selected block's selection into or out of its group.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::core {
class ActionRegistry;
}

namespace qor::editor {

// The block group navigation works on: the one selected block, in the
// transform mode with a root scene that has a camera; else none.
std::optional<ecs::Entity> getGroupNavigationTarget(core::ServiceRegistry& services);

void registerPointerActions(core::ActionRegistry& registry, core::ServiceRegistry& services);

}  // namespace qor::editor
