// The built-in editor actions that change the document through the
// selection (delete, duplicate, group, ungroup, deselect, rename, lock) and
// manage pages (add, duplicate, remove, resize, background, next and
// previous page) through the facade.
#pragma once

namespace qor {
class QOR;
}
namespace qor::core {
class ActionRegistry;
}

namespace qor {

// Registers these actions in the places their slots hold
// ("group.enter", "group.exit" and "page.title.edit" are the editor's).
void registerLifecycleActions(QOR& api, core::ActionRegistry& registry);

}  // namespace qor
