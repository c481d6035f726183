// A block's opacity and blend mode, through the engine's opacity
// operations.
#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/operations/block_opacity.h"

namespace qor {

// A valid block that lacks support is a false value, not an error, so callers need to check
// hasValue before they read the answer.
QORResult<bool> QORAppearanceApi::supportsOpacity(Block block) {
  return operations::supportsOpacity(servicesOf(facade()), toEntity(block));
}

QORResult<float> QORAppearanceApi::getOpacity(Block block) {
  return operations::getOpacity(servicesOf(facade()), toEntity(block));
}

// Passes the number on as given. The "opacity" action clamps to 0 to 1 before it calls this.
QORResult<void> QORAppearanceApi::setOpacity(Block block, float opacity) {
  return operations::setOpacity(servicesOf(facade()), toEntity(block), opacity);
}

QORResult<bool> QORAppearanceApi::supportsBlendMode(Block block) {
  return operations::supportsBlendMode(servicesOf(facade()), toEntity(block));
}

QORResult<types::BlendMode> QORAppearanceApi::getBlendMode(Block block) {
  return operations::getBlendMode(servicesOf(facade()), toEntity(block));
}

// Takes the enum type; the "blendMode" action instead sets the "blend/mode" property by its string
// name.
QORResult<void> QORAppearanceApi::setBlendMode(Block block, types::BlendMode mode) {
  return operations::setBlendMode(servicesOf(facade()), toEntity(block), mode);
}

}  // namespace qor
