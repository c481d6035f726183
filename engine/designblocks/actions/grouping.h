// Grouping: put sibling blocks under a new group block in their stacking
// place (keeping their timing in video scenes), take a group apart again,
// and move the selection into and out of groups.
#pragma once

#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::designblocks::DesignBlockActions {

// The new group holding the members in stacking order, placed where they
// were; timed members leave their tracks and the group spans their times.
// An empty member list is a programming error that ends the process.
ecs::Entity group(core::ServiceRegistry& services, const std::vector<ecs::Entity>& members);

// The group's children take its place (leaving a track it is in), then the
// group is destroyed. Blocks that are not groups, or have no parent, stay.
void ungroup(core::ServiceRegistry& services, ecs::Entity group);

// Moves the selection from the group to its first child.
void enterGroup(entities::SceneEntitiesService& entities, ecs::Entity group);
// Moves the selection from the block to its nearest enclosing group.
void exitGroup(entities::SceneEntitiesService& entities, ecs::Entity block);
// Takes the selection from a selected block, marking it as previously
// selected; a block that is not selected stays as it is.
void deselect(ecs::Registry& registry, ecs::Entity block);
// Deselects every block, marking it as previously selected.
void deselectAll(entities::SceneEntitiesService& entities);

}  // namespace qor::designblocks::DesignBlockActions
