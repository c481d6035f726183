// A block's opacity and blend mode, through the engine's opacity
// operations.
#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/operations/block_opacity.h"

namespace qor {

// The methods here return the operation's result directly, without the toFacadeResult step,
// because it converts to the facade's type by itself.
QORResult<bool> QOR::supportsOpacity(Block block) {
  return operations::supportsOpacity(getServices(), toEntity(block));
}

QORResult<float> QOR::getOpacity(Block block) { return operations::getOpacity(getServices(), toEntity(block)); }

// The number is handed on as given; no range check happens at this level, so any limit on opacity
// is the operation's to apply.
QORResult<void> QOR::setOpacity(Block block, float opacity) {
  return operations::setOpacity(getServices(), toEntity(block), opacity);
}

QORResult<bool> QOR::supportsBlendMode(Block block) {
  return operations::supportsBlendMode(getServices(), toEntity(block));
}

QORResult<types::BlendMode> QOR::getBlendMode(Block block) {
  return operations::getBlendMode(getServices(), toEntity(block));
}

QORResult<void> QOR::setBlendMode(Block block, types::BlendMode mode) {
  return operations::setBlendMode(getServices(), toEntity(block), mode);
}

}  // namespace qor
