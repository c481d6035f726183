// The on/off states of a design block kept as marker components: hidden,
// clipped, transform-locked and highlighting switched off. Every read and
// write checks the block, then refuses render blocks, which have none of
// them, with the error of the state.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::operations {

// Needs the "layer/visibility" scope.
Result<void> setVisible(core::ServiceRegistry& services, ecs::Entity block, bool visible);
Result<bool> isVisible(core::ServiceRegistry& services, ecs::Entity block);

// Needs the "layer/clipping" scope.
Result<void> setClipped(core::ServiceRegistry& services, ecs::Entity block, bool clipped);
Result<bool> isClipped(core::ServiceRegistry& services, ecs::Entity block);

// A camera cannot be locked or unlocked.
Result<void> setTransformLocked(core::ServiceRegistry& services, ecs::Entity block, bool locked);
Result<bool> isTransformLocked(core::ServiceRegistry& services, ecs::Entity block);

Result<void> setHighlightingEnabled(core::ServiceRegistry& services, ecs::Entity block, bool enabled);
Result<bool> isHighlightingEnabled(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::operations
