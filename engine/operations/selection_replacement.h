// Replacing the selection as a whole: what the "select" action and the
// actions that select by page or by type end in.
#pragma once

#include <vector>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::selection {

// Makes the selection exactly `blocks`: every other selected block is
// deselected (marked previously selected, no longer hovered), then each
// live block of the list that is not selected is selected, in list order.
// Entries that name no live entity are ignored; no type or scope test is
// made. True when any tag was added or removed.
bool deselectAllExcept(entities::SceneEntitiesService& entities, const std::vector<ecs::Entity>& blocks);

}  // namespace qor::selection
