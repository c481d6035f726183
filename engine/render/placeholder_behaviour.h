// Whose placeholder settings a block follows: the block's root element (the
// block itself when it has none), whose placeholder behaviour, or else that
// of the block's fill, switches the placeholder's decorations on.
#pragma once

#include "engine/ecs/entity.h"

namespace qor::ecs {
class Registry;
}

namespace qor::render {

// The block's root element when it names a live entity; the block itself
// otherwise.
ecs::Entity placeholderRootOf(const ecs::Registry& registry, ecs::Entity block);

// The root's PlaceholderBehavior when it has one; otherwise that of the
// block's enabled fill; false without either.
bool placeholderBehaviourEnabled(const ecs::Registry& registry, ecs::Entity root, ecs::Entity block);

}  // namespace qor::render
