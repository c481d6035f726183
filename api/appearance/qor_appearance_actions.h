// The built-in editor actions that change the look of the selected blocks
// through the facade ("opacity" … "effect.clear").
#pragma once

namespace qor {
class QOR;
}
namespace qor::core {
class ActionRegistry;
}

namespace qor {

// Registers the appearance actions in the places their slots hold.
void registerAppearanceActions(QOR& api, core::ActionRegistry& registry);

}  // namespace qor
