// On/off states of a design block kept as marker components: hidden,
// clipped, transform-locked and highlighting switched off. Each method
// converts the block id and calls the engine's marker operation.
#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/operations/block_markers.h"

namespace qor {

QORResult<void> QOR::setVisible(Block block, bool visible) {
  return operations::setVisible(getServices(), toEntity(block), visible);
}

QORResult<bool> QOR::isVisible(Block block) { return operations::isVisible(getServices(), toEntity(block)); }

QORResult<void> QOR::setClipped(Block block, bool clipped) {
  return operations::setClipped(getServices(), toEntity(block), clipped);
}

QORResult<bool> QOR::isClipped(Block block) { return operations::isClipped(getServices(), toEntity(block)); }

QORResult<void> QOR::setTransformLocked(Block block, bool locked) {
  return operations::setTransformLocked(getServices(), toEntity(block), locked);
}

QORResult<bool> QOR::isTransformLocked(Block block) {
  return operations::isTransformLocked(getServices(), toEntity(block));
}

QORResult<void> QOR::setHighlightingEnabled(Block block, bool enabled) {
  return operations::setHighlightingEnabled(getServices(), toEntity(block), enabled);
}

QORResult<bool> QOR::isHighlightingEnabled(Block block) {
  return operations::isHighlightingEnabled(getServices(), toEntity(block));
}

}  // namespace qor
