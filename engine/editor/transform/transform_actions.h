// The built-in transform and arrange actions: "rotate", "resize",
// "transform", "scale", the four stacking moves, the two flips, alignment,
// distribution, "matchSize", "reorder.moveToIndex" and "reparent". Each acts
// on the selected blocks (or, for "transform", on the blocks it lists)
// through the editing operations and reports "true" when any block changed.
#pragma once

#include "engine/core/core_fwd.h"

namespace qor::core {
class ActionRegistry;
}

namespace qor::editor {

// Registers the transform and arrange actions in the places their slots hold.
void registerTransformActions(core::ActionRegistry& registry, core::ServiceRegistry& services);

}  // namespace qor::editor
