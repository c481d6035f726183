// Animation slots: a design block refers to up to three animation render
// blocks (in, loop, out). These methods create animation blocks by type,
// tell which blocks can be animated, and read and fill the three slots,
// through the engine's animation operations.
#include <string>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/operations/block_animations.h"
#include "engine/operations/block_lifecycle.h"

namespace qor {

using operations::AnimationSlot;

QORResult<Block> QORAnimationsApi::createAnimation(const std::string& type) {
  return toBlockResult(operations::createRenderBlock(servicesOf(facade()), toAnimationTypeURI(type),
                                                     ErrorId::BLOCK_ANIMATION_TYPE_NOT_REGISTERED));
}

QORResult<bool> QORAnimationsApi::supportsAnimation(Block block) {
  return operations::supportsAnimation(servicesOf(facade()), toEntity(block));
}

QORResult<Block> QORAnimationsApi::getInAnimation(Block block) {
  return toBlockResult(operations::getAnimation(servicesOf(facade()), toEntity(block), AnimationSlot::In));
}

QORResult<Block> QORAnimationsApi::getLoopAnimation(Block block) {
  return toBlockResult(operations::getAnimation(servicesOf(facade()), toEntity(block), AnimationSlot::Loop));
}

QORResult<Block> QORAnimationsApi::getOutAnimation(Block block) {
  return toBlockResult(operations::getAnimation(servicesOf(facade()), toEntity(block), AnimationSlot::Out));
}

QORResult<void> QORAnimationsApi::setInAnimation(Block block, Block animation) {
  return operations::setAnimation(servicesOf(facade()), toEntity(block), AnimationSlot::In, toEntity(animation));
}

QORResult<void> QORAnimationsApi::setLoopAnimation(Block block, Block animation) {
  return operations::setAnimation(servicesOf(facade()), toEntity(block), AnimationSlot::Loop, toEntity(animation));
}

QORResult<void> QORAnimationsApi::setOutAnimation(Block block, Block animation) {
  return operations::setAnimation(servicesOf(facade()), toEntity(block), AnimationSlot::Out, toEntity(animation));
}

}  // namespace qor
