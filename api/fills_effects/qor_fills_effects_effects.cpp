// Effects: a design block that can carry effects lists effect render blocks
// in the order they are applied. Each method converts its arguments and
// calls the engine's effect operation.
#include <cstdint>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/operations/block_effects.h"
#include "engine/operations/block_lifecycle.h"

namespace qor {

// Forwards effect calls to the engine after turning block ids into entities, and turns returned
// entities back into ids. A design block holds its effects as a list addressed by index, while an
// effect is itself a block with its own enabled state. Creation goes through the general render
// block operation, which is given the effect error to use for an unknown type.
QORResult<Block> QORFillsEffectsApi::createEffect(const std::string& type) {
  return toBlockResult(
      operations::createRenderBlock(servicesOf(facade()), toEffectTypeURI(type), ErrorId::BLOCK_EFFECT_UNKNOWN_TYPE));
}

// Needs just the scene's entities, so code that has no facade at hand can ask too; the overload
// below supplies them from the facade.
QORResult<bool> QORFillsEffectsApi::supportsEffects(const entities::SceneEntitiesService& entities, Block block) {
  return operations::supportsEffects(entities, toEntity(block));
}

QORResult<bool> QORFillsEffectsApi::supportsEffects(Block block) { return supportsEffects(sceneOf(facade()), block); }

QORResult<std::vector<Block>> QORFillsEffectsApi::getEffects(Block block) {
  return toBlocksResult(operations::getEffects(servicesOf(facade()), toEntity(block)));
}

// The index is passed on without a range check, so its limits are set by the engine operation.
QORResult<void> QORFillsEffectsApi::insertEffect(Block block, Block effect, std::uint32_t index) {
  return operations::insertEffect(servicesOf(facade()), toEntity(block), toEntity(effect), index);
}

QORResult<void> QORFillsEffectsApi::appendEffect(Block block, Block effect) {
  return operations::appendEffect(servicesOf(facade()), toEntity(block), toEntity(effect));
}

// Takes a position, not an effect id, so an index read earlier may point at another effect once
// the list has changed.
QORResult<void> QORFillsEffectsApi::removeEffect(Block block, std::uint32_t index) {
  return operations::removeEffect(servicesOf(facade()), toEntity(block), index);
}

QORResult<bool> QORFillsEffectsApi::hasEffectEnabled(Block block) {
  return operations::hasEffectEnabled(servicesOf(facade()), toEntity(block));
}

// Takes the id of the effect itself, not of the design block that lists it.
QORResult<void> QORFillsEffectsApi::setEffectEnabled(Block effect, bool enabled) {
  return operations::setEffectEnabled(servicesOf(facade()), toEntity(effect), enabled);
}

QORResult<bool> QORFillsEffectsApi::isEffectEnabled(Block effect) {
  return operations::isEffectEnabled(servicesOf(facade()), toEntity(effect));
}

}  // namespace qor
