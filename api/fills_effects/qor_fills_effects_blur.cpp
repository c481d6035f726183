// Blur: a design block that can be blurred carries a Blur record naming a
// blur render block and whether the blur is on. Each method converts its
// arguments and calls the engine's blur operation.
#include <string>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/operations/block_blur.h"
#include "engine/operations/block_lifecycle.h"

namespace qor {

QORResult<Block> QORFillsEffectsApi::createBlur(const std::string& type) {
  return toBlockResult(
      operations::createRenderBlock(servicesOf(facade()), toBlurTypeURI(type), ErrorId::BLOCK_BLUR_UNKNOWN_TYPE));
}

QORResult<bool> QORFillsEffectsApi::supportsBlur(Block block) {
  return operations::supportsBlur(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORFillsEffectsApi::setBlur(Block block, Block blur) {
  return operations::setBlur(servicesOf(facade()), toEntity(block), toEntity(blur));
}

QORResult<Block> QORFillsEffectsApi::getBlur(Block block) {
  return toBlockResult(operations::getBlur(servicesOf(facade()), toEntity(block)));
}

QORResult<void> QORFillsEffectsApi::setBlurEnabled(Block block, bool enabled) {
  return operations::setBlurEnabled(servicesOf(facade()), toEntity(block), enabled);
}

QORResult<bool> QORFillsEffectsApi::isBlurEnabled(Block block) {
  return operations::isBlurEnabled(servicesOf(facade()), toEntity(block));
}

}  // namespace qor
