// A design block marked as a placeholder has placeholder controls: a block
// whose type gives it none gets them, both off. Marking a block and reading
// it from a document both give it this, so a placeholder has the same keys
// and values before a save as after the load.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"

namespace qor::designblocks {

// Adds PlaceholderControls {off, off} to the block when it is a design block
// marked as a placeholder and has none; leaves every other block alone.
void givePlaceholderControls(ecs::Registry& registry, ecs::Entity block);

}  // namespace qor::designblocks
