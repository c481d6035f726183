/*
 * Maintains two records that must agree: the ordered effects list on a block and, on each effect,
 * the set of blocks it is connected to. insertEffect and appendEffect both end in insertAt, which
 * writes the two together, while removeEffect drops the connection only with the last entry of
 * that effect. Each of them makes its checks before the first write, so a refused call changes
 * neither record. Whether an effect is switched on is a tag on the effect itself and therefore
 * shared by every block that lists it.
 */
#include "engine/operations/block_effects.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/render_block_connections.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/operations/block_checks.h"
#include "engine/settings/effect_stack_limit.h"
#include "engine/settings/settings_access.h"

namespace qor::operations {

namespace {

using designblocks::DesignBlockEffectsStack;
using entities::SceneEntitiesService;

// Support, then the "appearance/effect" scope.
std::optional<Error> checkEffectsEditable(core::ServiceRegistry& services, ecs::Entity block) {
  // An unknown block and a block without a stack give the same error here. Once this check has
  // passed, the stack exists, and the callers fetch it without a null test.
  const auto support = supportsEffects(services.get<SceneEntitiesService>(), block);
  if (!support.hasValue() || !support.value()) return Error(ErrorId::BLOCK_EFFECTS_UNSUPPORTED);
  return checkScope(services, block, "appearance/effect");
}

// `count` is the length before the change. An insertion may use an index equal to it, a removal
// may not.
Error indexOutOfBounds(std::uint32_t index, std::size_t count) {
  // The index is reported as the host passed it, a host's -1 as -1.
  return Error(ErrorId::BLOCK_EFFECT_INDEX_OUT_OF_BOUNDS,
               {{"index", static_cast<std::int64_t>(static_cast<std::int32_t>(index))},
                {"count", static_cast<std::int64_t>(count)}});
}

// Only a live render block can be connected to the block.
bool isConnectable(const ecs::Registry& registry, ecs::Entity effect) {
  // Validity is tested first, because a destroyed entity must not be asked for its components.
  return registry.valid(effect) && registry.allOf<designblocks::RenderBlockConnections>(effect);
}

// Needs an existing stack, an index no greater than its length and a connectable effect; the
// callers have checked all three. Inserting E at 1 into [A, B] gives [A, E, B], and an index equal
// to the length appends. The same effect may be listed more than once.
void insertAt(ecs::Registry& registry, ecs::Entity block, ecs::Entity effect, std::size_t index) {
  registry.patch<DesignBlockEffectsStack>(block, [effect, index](DesignBlockEffectsStack& stack) {
    stack.effects.insert(stack.effects.begin() + static_cast<std::ptrdiff_t>(index), effect);
  });
  registry.patch<designblocks::RenderBlockConnections>(
      effect, [block](designblocks::RenderBlockConnections& value) { value.connections.insert(block); });
}

// Call only after checkEffectsEditable, since `get` expects the stack to be there.
std::size_t stackSize(const ecs::Registry& registry, ecs::Entity block) {
  return registry.get<DesignBlockEffectsStack>(block).effects.size();
}

// "BLOCK.EFFECT_NOT_AN_EFFECT" unless the entity is a live effect block,
// then the block check.
std::optional<Error> checkEffectBlock(const SceneEntitiesService& entities, ecs::Entity effect) {
  // A destroyed entity is reported as no effect, not as an unknown block, because this test
  // precedes the block check.
  if (!entities.registry.valid(effect) || !entities.registry.allOf<designblocks::EffectBlockTag>(effect)) {
    return Error(ErrorId::BLOCK_EFFECT_NOT_AN_EFFECT);
  }
  return scene::unknownBlockError(entities, effect);
}

// The stack with one more effect keeps to "effects/maxPerBlock".
std::optional<Error> checkRoomForEffect(core::ServiceRegistry& services, ecs::Entity block, std::size_t count) {
  auto* main = services.getService<entities::MainEntitiesService>();
  // Without the main service there are no settings to read, so no limit is applied.
  if (main == nullptr) return std::nullopt;
  // Judges the length the stack would have afterwards: with 3 effects listed, 4 is tested.
  return settings::checkEffectStackLength(settings::getSettings(main->registry),
                                          ecs::toIntegral(block), count + 1);
}

}  // namespace

Result<bool> supportsEffects(const SceneEntitiesService& entities, ecs::Entity block) {
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  // An empty stack still counts as support; what matters is the component, not its contents.
  return entities.registry.allOf<DesignBlockEffectsStack>(block);
}

Result<std::vector<ecs::Entity>> getEffects(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (scene::unknownBlockError(entities, block)) return Error(ErrorId::BLOCK_EFFECTS_UNSUPPORTED);
  const auto* stack = entities.registry.tryGet<DesignBlockEffectsStack>(block);
  if (stack == nullptr) return Error(ErrorId::BLOCK_EFFECTS_UNSUPPORTED);
  // The caller receives its own copy of the list, which later insertions and removals do not
  // alter.
  return stack->effects;
}

Result<void> insertEffect(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity effect, std::uint32_t index) {
  if (auto error = checkEffectsEditable(services, block)) return std::move(*error);
  ecs::Registry& registry = services.get<SceneEntitiesService>().registry;
  const std::size_t count = stackSize(registry, block);
  // A negative index from the host arrives as a huge unsigned number and is caught here: -1
  // becomes 4294967295.
  if (index > count) return indexOutOfBounds(index, count);
  if (!isConnectable(registry, effect)) return Error(ErrorId::BLOCK_EFFECT_NOT_AN_EFFECT);
  if (auto refused = checkRoomForEffect(services, block, count)) return std::move(*refused);
  insertAt(registry, block, effect, index);
  return {};
}

Result<void> appendEffect(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity effect) {
  if (auto error = checkEffectsEditable(services, block)) return std::move(*error);
  ecs::Registry& registry = services.get<SceneEntitiesService>().registry;
  if (!isConnectable(registry, effect)) return Error(ErrorId::BLOCK_EFFECT_NOT_AN_EFFECT);
  // The length serves twice, for the limit and as the insertion position, so no index can be out
  // of range.
  const std::size_t count = stackSize(registry, block);
  if (auto refused = checkRoomForEffect(services, block, count)) return std::move(*refused);
  insertAt(registry, block, effect, count);
  return {};
}

Result<void> removeEffect(core::ServiceRegistry& services, ecs::Entity block, std::uint32_t index) {
  if (auto error = checkEffectsEditable(services, block)) return std::move(*error);
  auto& entities = services.get<SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;
  const auto& stack = registry.get<DesignBlockEffectsStack>(block);
  if (index >= stack.effects.size()) return indexOutOfBounds(index, stack.effects.size());
  // Copied before the erase: afterwards the same index names the following entry or lies past the
  // end.
  const ecs::Entity effect = stack.effects[index];
  bool stillListed = false;
  // The search runs on the shortened list. Removing index 0 from [A, B, A] leaves [B, A], so A is
  // still listed and stays connected; removing index 1 next leaves [B] and disconnects it.
  registry.patch<DesignBlockEffectsStack>(block, [&](DesignBlockEffectsStack& value) {
    value.effects.erase(value.effects.begin() + static_cast<std::ptrdiff_t>(index));
    stillListed = std::find(value.effects.begin(), value.effects.end(), effect) != value.effects.end();
  });
  // An effect listed twice stays connected while one entry remains.
  if (!stillListed && isConnectable(registry, effect)) {
    // Reached only for a live effect. An entry whose effect has been destroyed is still taken off
    // the list, but has no connections left to update.
    designblocks::DesignBlockUtils::updateRenderBlockConnection(block, effect, entities, false);
  }
  return {};
}

Result<bool> hasEffectEnabled(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  // A known block of another kind answers false, where the two functions below return an error.
  return entities.registry.allOf<designblocks::EffectBlockTag>(block);
}

Result<void> setEffectEnabled(core::ServiceRegistry& services, ecs::Entity effect, bool enabled) {
  auto& entities = services.get<SceneEntitiesService>();
  if (auto error = checkEffectBlock(entities, effect)) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  // Enabled is the state without a tag, so switching on means removing it. The test in the other
  // branch keeps a repeated switch-off from adding the tag twice.
  if (enabled) {
    registry.remove<designblocks::DisabledTag>(effect);
  } else if (!registry.allOf<designblocks::DisabledTag>(effect)) {
    registry.emplace<designblocks::DisabledTag>(effect);
  }
  return {};
}

Result<bool> isEffectEnabled(core::ServiceRegistry& services, ecs::Entity effect) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (auto error = checkEffectBlock(entities, effect)) return std::move(*error);
  // An effect that was never switched off has no tag and so reads as enabled.
  return !entities.registry.allOf<designblocks::DisabledTag>(effect);
}

}  // namespace qor::operations
