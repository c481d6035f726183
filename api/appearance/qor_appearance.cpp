// On/off states of a design block kept as marker components: hidden,
// clipped, transform-locked and highlighting switched off. Each method
// converts the block id and calls the engine's marker operation.
#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/operations/block_markers.h"

namespace qor {

QORResult<void> QORAppearanceApi::setVisible(Block block, bool visible) {
  return operations::setVisible(servicesOf(facade()), toEntity(block), visible);
}

QORResult<bool> QORAppearanceApi::isVisible(Block block) {
  return operations::isVisible(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORAppearanceApi::setClipped(Block block, bool clipped) {
  return operations::setClipped(servicesOf(facade()), toEntity(block), clipped);
}

QORResult<bool> QORAppearanceApi::isClipped(Block block) {
  return operations::isClipped(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORAppearanceApi::setTransformLocked(Block block, bool locked) {
  return operations::setTransformLocked(servicesOf(facade()), toEntity(block), locked);
}

QORResult<bool> QORAppearanceApi::isTransformLocked(Block block) {
  return operations::isTransformLocked(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORAppearanceApi::setHighlightingEnabled(Block block, bool enabled) {
  return operations::setHighlightingEnabled(servicesOf(facade()), toEntity(block), enabled);
}

QORResult<bool> QORAppearanceApi::isHighlightingEnabled(Block block) {
  return operations::isHighlightingEnabled(servicesOf(facade()), toEntity(block));
}

}  // namespace qor
