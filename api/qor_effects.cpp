// Effects: a design block that can carry effects lists effect render blocks
// in the order they are applied. Each method converts its arguments and
// calls the engine's effect operation.
#include <cstdint>
#include <string>
#include <vector>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/operations/block_effects.h"
#include "engine/operations/block_lifecycle.h"

namespace qor {

// Creates effect blocks and manages the list of effects on a design block. An effect is itself a
// block: createEffect returns its id, insertEffect or appendEffect puts it into a block's list,
// and the list is then addressed by index. Switching an effect on or off uses the effect's own id
// instead.
QORResult<Block> QOR::createEffect(const std::string& type) {
  return toBlockResult(
      operations::createRenderBlock(getServices(), toEffectTypeURI(type), ErrorId::BLOCK_EFFECT_UNKNOWN_TYPE));
}

// This overload needs only the scene's entities, so code that already holds them can ask without a
// lookup; the one-argument form fetches them with sceneOf and calls this one.
QORResult<bool> QOR::supportsEffects(const entities::SceneEntitiesService& entities, Block block) {
  return operations::supportsEffects(entities, toEntity(block));
}

QORResult<bool> QOR::supportsEffects(Block block) { return supportsEffects(sceneOf(*this), block); }

QORResult<std::vector<Block>> QOR::getEffects(Block block) {
  return toBlocksResult(operations::getEffects(getServices(), toEntity(block)));
}

QORResult<void> QOR::insertEffect(Block block, Block effect, std::uint32_t index) {
  return operations::insertEffect(getServices(), toEntity(block), toEntity(effect), index);
}

QORResult<void> QOR::appendEffect(Block block, Block effect) {
  return operations::appendEffect(getServices(), toEntity(block), toEntity(effect));
}

// Takes the position in the list, not the effect's id. Positions after a removed entry shift, so
// an index from an earlier getEffects may then name another effect.
QORResult<void> QOR::removeEffect(Block block, std::uint32_t index) {
  return operations::removeEffect(getServices(), toEntity(block), index);
}

// Takes the block that carries the effects, unlike setEffectEnabled and isEffectEnabled, which
// take the effect.
QORResult<bool> QOR::hasEffectEnabled(Block block) {
  return operations::hasEffectEnabled(getServices(), toEntity(block));
}

QORResult<void> QOR::setEffectEnabled(Block effect, bool enabled) {
  return operations::setEffectEnabled(getServices(), toEntity(effect), enabled);
}

QORResult<bool> QOR::isEffectEnabled(Block effect) {
  return operations::isEffectEnabled(getServices(), toEntity(effect));
}

}  // namespace qor
