// The built-in editor actions that style the text of the selected text
// blocks through the facade ("text.toggleBold" … "text.typeface").
#pragma once

namespace qor {
class QOR;
}
namespace qor::core {
class ActionRegistry;
}

namespace qor {

// Registers the text actions in the places their slots hold.
void registerTextActions(QOR& api, core::ActionRegistry& registry);

}  // namespace qor
