// Reordering the pages of a stack by dragging one of them: a drag of a
// page's size plus the spacing along the stack's axis moves it one place.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/types/enums.h"

namespace qor::editor {

// The page children of `stack` in their order.
std::vector<ecs::Entity> collectPageChildren(const entities::SceneEntitiesService& entities, ecs::Entity stack);

// (new index, old index) of `page` among `pages` after a drag of `delta`;
// none when it stays where it is.
std::optional<std::pair<int, int>> getStackReorderIndex(const std::vector<ecs::Entity>& pages, ecs::Entity page,
                                                        const glm::vec2& size, types::StackAxis axis,
                                                        const glm::vec2& delta, float spacing);

// Moves `child` in the parent's Children next to `sibling` (before it, or
// after it with `after`; at the end when the sibling is not there).
void moveChildNextTo(entities::SceneEntitiesService& entities, ecs::Entity parent, ecs::Entity child,
                     ecs::Entity sibling, bool after);

// For a page dragged in a stack while page dragging: reorders it when the
// drag asks for it. True when the page is in such a stack (the page itself
// is then not moved).
bool reorderPageInStack(entities::SceneEntitiesService& entities, ecs::Entity page, bool pageDrag,
                        const glm::vec2& delta);

}  // namespace qor::editor
