// Editing a page's title in place: the page's generated title block, the
// temporary text block in which its name is edited (placed and styled like
// the title), the "page.title.edit" action that starts the edit and the
// system that hands the block to the text edit mode and, when that edit
// ends, writes the text back as the page's name.
#pragma once

#include <memory>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::core {
class ActionRegistry;
}
namespace qor::entities {
class FunctionalSystem;
}

namespace qor::editor {

// The page's generated title block: its first child with TitleTag; null
// when it has none or a child of it holds an edited title.
ecs::Entity getPageTitleBlock(const entities::SceneEntitiesService& scene, ecs::Entity page);

// Creates the temporary title block of the page as its last child, holding
// the page's name; false (and nothing made) when the page shows no title
// block or its title is edited already.
bool startPageTitleEditing(core::ServiceRegistry& services, ecs::Entity page);

// "page.title.edit" with {"page": id} or a bare id: "true" when the edit
// started, else "false".
void registerPageTitleActions(core::ActionRegistry& registry, core::ServiceRegistry& services);

// The "Page Title Edit System": destroys title blocks left without an edit,
// selects a block whose text is shaped and switches to the text mode,
// follows the typed text and, once the text mode no longer edits the block
// (or the mode left text before the edit began), renames the page (one
// undo step when the name changed), destroys the block and selects the page.
std::unique_ptr<entities::FunctionalSystem> createPageTitleEditSystem(core::ServiceRegistry& services);

}  // namespace qor::editor
