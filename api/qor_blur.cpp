// Blur: a design block that can be blurred carries a Blur record naming a
// blur render block and whether the blur is on. Each method converts its
// arguments and calls the engine's blur operation.
#include <string>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/operations/block_blur.h"
#include "engine/operations/block_lifecycle.h"

namespace qor {

QORResult<Block> QOR::createBlur(const std::string& type) {
  return toBlockResult(
      operations::createRenderBlock(getServices(), toBlurTypeURI(type), ErrorId::BLOCK_BLUR_UNKNOWN_TYPE));
}

QORResult<bool> QOR::supportsBlur(Block block) { return operations::supportsBlur(getServices(), toEntity(block)); }

QORResult<void> QOR::setBlur(Block block, Block blur) {
  return operations::setBlur(getServices(), toEntity(block), toEntity(blur));
}

QORResult<Block> QOR::getBlur(Block block) {
  return toBlockResult(operations::getBlur(getServices(), toEntity(block)));
}

QORResult<void> QOR::setBlurEnabled(Block block, bool enabled) {
  return operations::setBlurEnabled(getServices(), toEntity(block), enabled);
}

QORResult<bool> QOR::isBlurEnabled(Block block) { return operations::isBlurEnabled(getServices(), toEntity(block)); }

}  // namespace qor
