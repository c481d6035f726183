// Animation slots: a design block refers to up to three animation render
// blocks (in, loop, out). These methods create animation blocks by type,
// tell which blocks can be animated, and read and fill the three slots,
// through the engine's animation operations.
#include <string>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/operations/block_animations.h"
#include "engine/operations/block_lifecycle.h"

namespace qor {

using operations::AnimationSlot;

QORResult<Block> QOR::createAnimation(const std::string& type) {
  return toBlockResult(operations::createRenderBlock(getServices(), toAnimationTypeURI(type),
                                                     ErrorId::BLOCK_ANIMATION_TYPE_NOT_REGISTERED));
}

QORResult<bool> QOR::supportsAnimation(Block block) {
  return operations::supportsAnimation(getServices(), toEntity(block));
}

QORResult<Block> QOR::getInAnimation(Block block) {
  return toBlockResult(operations::getAnimation(getServices(), toEntity(block), AnimationSlot::In));
}

QORResult<Block> QOR::getLoopAnimation(Block block) {
  return toBlockResult(operations::getAnimation(getServices(), toEntity(block), AnimationSlot::Loop));
}

QORResult<Block> QOR::getOutAnimation(Block block) {
  return toBlockResult(operations::getAnimation(getServices(), toEntity(block), AnimationSlot::Out));
}

QORResult<void> QOR::setInAnimation(Block block, Block animation) {
  return operations::setAnimation(getServices(), toEntity(block), AnimationSlot::In, toEntity(animation));
}

QORResult<void> QOR::setLoopAnimation(Block block, Block animation) {
  return operations::setAnimation(getServices(), toEntity(block), AnimationSlot::Loop, toEntity(animation));
}

QORResult<void> QOR::setOutAnimation(Block block, Block animation) {
  return operations::setAnimation(getServices(), toEntity(block), AnimationSlot::Out, toEntity(animation));
}

}  // namespace qor
