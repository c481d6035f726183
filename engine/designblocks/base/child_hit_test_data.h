// The hit-test data of a block's children of one type, for a block type that
// builds its own data from its children's (the page from its titles).
#pragma once

#include <string_view>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/utils/function_ref.h"

namespace qor::designblocks {
class DesignBlocksRegistry;
}

namespace qor::hittest {

// Calls `visit` with each child of `parent` (in the order of its children)
// whose type key is `typeKey`, and a copy of the child's hit-test data; a
// child without data has it built by its type first. A parent without
// children visits nothing; an unregistered key of a child that needs its
// data built ends the process ("Key not found!").
void visitChildHitTestData(entities::SceneEntitiesService& entities, designblocks::DesignBlocksRegistry& types,
                           ecs::Entity parent, std::string_view typeKey,
                           utils::FunctionRef<void(ecs::Entity, HitTestData)> visit);

}  // namespace qor::hittest
