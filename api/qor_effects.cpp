// Effects: a design block that can carry effects lists effect render blocks
// in its DesignBlockEffectsStack, in the order they are applied; each
// effect's RenderBlockConnections records the blocks it serves. Removing an
// effect from a list never destroys it.
#include <algorithm>
#include <cstdint>
#include <source_location>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/components.h"

namespace qor {

namespace {


bool supportsEffectsOf(const entities::SceneEntitiesService& entities, Block block) {
  const auto support = QOR::supportsEffects(entities, block);
  return support.hasValue() && support.value();
}

Error indexOutOfBounds(std::uint32_t index, std::size_t count,
                       std::source_location location = std::source_location::current()) {
  // The index is reported as the host passed it, a host's -1 as -1.
  return Error(ErrorId::BLOCK_EFFECT_INDEX_OUT_OF_BOUNDS,
               {{"index", static_cast<std::int64_t>(static_cast<std::int32_t>(index))},
                {"count", static_cast<std::int64_t>(count)}},
               location);
}

// Only a live render block can be connected to the block.
bool isConnectable(const ecs::Registry& registry, ecs::Entity effect) {
  return registry.valid(effect) && registry.allOf<designblocks::RenderBlockConnections>(effect);
}

void insertAt(ecs::Registry& registry, ecs::Entity block, ecs::Entity effect, std::size_t index) {
  registry.patch<designblocks::DesignBlockEffectsStack>(block, [effect, index](designblocks::DesignBlockEffectsStack& stack) {
    stack.effects.insert(stack.effects.begin() + static_cast<std::ptrdiff_t>(index), effect);
  });
  registry.patch<designblocks::RenderBlockConnections>(
      effect, [block](designblocks::RenderBlockConnections& value) { value.connections.insert(block); });
}

}  // namespace

QORResult<Block> QOR::createEffect(const std::string& type) {
  auto& types = getServices().get<designblocks::DesignBlocksRegistry>();
  const std::string key = toEffectTypeURI(type);
  if (types.tryGet(key) == nullptr) return Error(ErrorId::BLOCK_EFFECT_UNKNOWN_TYPE, {{"type", key}});
  return static_cast<Block>(designblocks::DesignBlockActions::createBlock(getServices(), key));
}

QORResult<bool> QOR::supportsEffects(const entities::SceneEntitiesService& entities, Block block) {
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  return entities.registry.allOf<designblocks::DesignBlockEffectsStack>(toEntity(block));
}

QORResult<std::vector<Block>> QOR::getEffects(Block block) {
  const auto stack =
      getComponent<designblocks::DesignBlockEffectsStack>(getServices().get<entities::SceneEntitiesService>(), block);
  if (!stack.hasValue()) return Error(ErrorId::BLOCK_EFFECTS_UNSUPPORTED);
  return toBlocks(stack.value().effects);
}

QORResult<void> QOR::insertEffect(Block block, Block effect, std::uint32_t index) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (!supportsEffectsOf(entities, block)) return Error(ErrorId::BLOCK_EFFECTS_UNSUPPORTED);
  if (auto error = checkPermission(*this, block, "appearance/effect")) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  const std::size_t count = registry.get<designblocks::DesignBlockEffectsStack>(toEntity(block)).effects.size();
  if (index > count) return indexOutOfBounds(index, count);
  if (!isConnectable(registry, toEntity(effect))) return Error(ErrorId::BLOCK_EFFECT_NOT_AN_EFFECT);
  insertAt(registry, toEntity(block), toEntity(effect), index);
  return {};
}

QORResult<void> QOR::appendEffect(Block block, Block effect) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (!supportsEffectsOf(entities, block)) return Error(ErrorId::BLOCK_EFFECTS_UNSUPPORTED);
  if (auto error = checkPermission(*this, block, "appearance/effect")) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  if (!isConnectable(registry, toEntity(effect))) return Error(ErrorId::BLOCK_EFFECT_NOT_AN_EFFECT);
  const std::size_t count = registry.get<designblocks::DesignBlockEffectsStack>(toEntity(block)).effects.size();
  insertAt(registry, toEntity(block), toEntity(effect), count);
  return {};
}

QORResult<void> QOR::removeEffect(Block block, std::uint32_t index) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (!supportsEffectsOf(entities, block)) return Error(ErrorId::BLOCK_EFFECTS_UNSUPPORTED);
  if (auto error = checkPermission(*this, block, "appearance/effect")) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  const ecs::Entity entity = toEntity(block);
  const auto& stack = registry.get<designblocks::DesignBlockEffectsStack>(entity);
  if (index >= stack.effects.size()) return indexOutOfBounds(index, stack.effects.size());
  const ecs::Entity effect = stack.effects[index];
  bool stillListed = false;
  registry.patch<designblocks::DesignBlockEffectsStack>(entity, [&](designblocks::DesignBlockEffectsStack& value) {
    value.effects.erase(value.effects.begin() + static_cast<std::ptrdiff_t>(index));
    stillListed = std::find(value.effects.begin(), value.effects.end(), effect) != value.effects.end();
  });
  // An effect listed twice stays connected while one entry remains.
  if (!stillListed && isConnectable(registry, effect)) {
    designblocks::DesignBlockUtils::updateRenderBlockConnection(entity, effect, entities, false);
  }
  return {};
}

QORResult<bool> QOR::hasEffectEnabled(Block block) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  if (auto error = isInvalid(entities, block)) return std::move(*error);
  return entities.registry.allOf<designblocks::EffectBlockTag>(toEntity(block));
}

QORResult<void> QOR::setEffectEnabled(Block effect, bool enabled) {
  auto& entities = getServices().get<entities::SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;
  const ecs::Entity entity = toEntity(effect);
  if (!registry.valid(entity) || !registry.allOf<designblocks::EffectBlockTag>(entity)) {
    return Error(ErrorId::BLOCK_EFFECT_NOT_AN_EFFECT);
  }
  if (auto error = isInvalid(entities, effect)) return std::move(*error);
  if (enabled) {
    registry.remove<designblocks::DisabledTag>(entity);
  } else if (!registry.allOf<designblocks::DisabledTag>(entity)) {
    registry.emplace<designblocks::DisabledTag>(entity);
  }
  return {};
}

QORResult<bool> QOR::isEffectEnabled(Block effect) {
  const auto& entities = getServices().get<entities::SceneEntitiesService>();
  const ecs::Registry& registry = entities.registry;
  const ecs::Entity entity = toEntity(effect);
  if (!registry.valid(entity) || !registry.allOf<designblocks::EffectBlockTag>(entity)) {
    return Error(ErrorId::BLOCK_EFFECT_NOT_AN_EFFECT);
  }
  if (auto error = isInvalid(entities, effect)) return std::move(*error);
  return !registry.allOf<designblocks::DisabledTag>(entity);
}

}  // namespace qor
