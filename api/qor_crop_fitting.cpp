// Changes of a block's crop as a whole: fitting the content to the frame,
// returning to the covering crop, and mirroring the content in place,
// through the engine's crop operations.
#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/operations/block_crop.h"

namespace qor {

QORResult<void> QOR::adjustCropToFillFrame(Block block, float minScaleRatio) {
  return operations::adjustCropToFillFrame(getServices(), toEntity(block), minScaleRatio);
}

QORResult<void> QOR::resetCrop(Block block) { return operations::resetCrop(getServices(), toEntity(block)); }

QORResult<void> QOR::flipCropHorizontal(Block block) {
  return operations::flipCrop(getServices(), toEntity(block), operations::Axis::X);
}

QORResult<void> QOR::flipCropVertical(Block block) {
  return operations::flipCrop(getServices(), toEntity(block), operations::Axis::Y);
}

}  // namespace qor
