// Changes of a block's crop as a whole: fitting the content to the frame,
// returning to the covering crop, and mirroring the content in place,
// through the engine's crop operations.
#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/operations/block_crop.h"

namespace qor {

QORResult<void> QORCropApi::adjustCropToFillFrame(Block block, float minScaleRatio) {
  return operations::adjustCropToFillFrame(servicesOf(facade()), toEntity(block), minScaleRatio);
}

QORResult<void> QORCropApi::resetCrop(Block block) {
  return operations::resetCrop(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORCropApi::flipCropHorizontal(Block block) {
  return operations::flipCrop(servicesOf(facade()), toEntity(block), operations::Axis::X);
}

QORResult<void> QORCropApi::flipCropVertical(Block block) {
  return operations::flipCrop(servicesOf(facade()), toEntity(block), operations::Axis::Y);
}

}  // namespace qor
