// Creating the stack block that lays out the pages of a scene in a stack
// layout.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/types/component_values.h"

namespace qor::designblocks {

// A new stack block under `parent`, not selectable, with an automatic
// size, the axis of `layout` and the spacing given.
ecs::Entity createStack(core::ServiceRegistry& services, ecs::Entity parent, types::SceneLayout layout,
                        bool spacingInScreenspace, float spacing);

}  // namespace qor::designblocks
