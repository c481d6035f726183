// Effects through the editing operations: a design block that can carry
// effects lists effect render blocks in its DesignBlockEffectsStack, in the
// order they are applied; each effect's RenderBlockConnections records the
// blocks it serves. Removing an effect from a list never destroys it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/result/result.h"

namespace qor::operations {

// The block check, then whether the block has an effects stack.
Result<bool> supportsEffects(const entities::SceneEntitiesService& entities, ecs::Entity block);
// The effects in order; "BLOCK.EFFECTS_UNSUPPORTED" without a stack (or for
// an unknown block).
Result<std::vector<ecs::Entity>> getEffects(core::ServiceRegistry& services, ecs::Entity block);

// Puts the effect at `index` of the stack (at most its length) or at its
// end, and connects it. Checks: support, the "appearance/effect" scope, then
// (insert) the index and a live render block to connect, or (append) the
// render block.
Result<void> insertEffect(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity effect, std::uint32_t index);
Result<void> appendEffect(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity effect);
// Takes the entry at `index` out of the stack; the effect stays connected
// while it is still listed. Checks: support, the scope, the index.
Result<void> removeEffect(core::ServiceRegistry& services, ecs::Entity block, std::uint32_t index);

// Whether the block is an effect block; the block check first.
Result<bool> hasEffectEnabled(core::ServiceRegistry& services, ecs::Entity block);
// Switches an effect block on or off ("BLOCK.EFFECT_NOT_AN_EFFECT" for any
// other block, before the block check).
Result<void> setEffectEnabled(core::ServiceRegistry& services, ecs::Entity effect, bool enabled);
Result<bool> isEffectEnabled(core::ServiceRegistry& services, ecs::Entity effect);

}  // namespace qor::operations
