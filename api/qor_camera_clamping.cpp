// The facade's camera clamping methods.
#include <utility>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/editor/camera_clamping.h"

namespace qor {

// Switches limits on camera position and camera zoom on and off, as two independent settings with
// the same three calls each: enable, query, disable. Enabling takes a list of blocks, which
// toEntities converts, while querying and disabling take a single block.
QORResult<void> QOR::unstable_enableCameraPositionClamping(std::vector<Block> blocks, float paddingLeft,
                                                           float paddingTop, float paddingRight, float paddingBottom,
                                                           float scaledPaddingLeft, float scaledPaddingTop,
                                                           float scaledPaddingRight, float scaledPaddingBottom) {
  // Eight floats fill one aggregate by position: the four plain paddings first, then the four
  // scaled ones, each group as left, top, right, bottom. A swapped pair would still compile and
  // move the limits on the wrong side.
  return editor::enableCameraPositionClamping(getServices(), toEntities(blocks),
                                              {paddingLeft, paddingTop, paddingRight, paddingBottom,
                                               scaledPaddingLeft, scaledPaddingTop, scaledPaddingRight,
                                               scaledPaddingBottom});
}

QORResult<bool> QOR::unstable_isCameraPositionClampingEnabled(Block block) {
  return editor::isCameraPositionClampingEnabled(getServices(), toEntity(block));
}

QORResult<void> QOR::unstable_disableCameraPositionClamping(Block block) {
  return editor::disableCameraPositionClamping(getServices(), toEntity(block));
}

QORResult<void> QOR::unstable_enableCameraZoomClamping(std::vector<Block> blocks, float minZoomLimit,
                                                       float maxZoomLimit, float paddingLeft, float paddingTop,
                                                       float paddingRight, float paddingBottom) {
  // The zoom limits go first, minimum before maximum, and only the four plain paddings follow;
  // zoom clamping has no scaled group. Nothing here checks that the minimum is below the maximum.
  return editor::enableCameraZoomClamping(getServices(), toEntities(blocks), minZoomLimit, maxZoomLimit,
                                          {paddingLeft, paddingTop, paddingRight, paddingBottom});
}

QORResult<bool> QOR::unstable_isCameraZoomClampingEnabled(Block block) {
  return editor::isCameraZoomClampingEnabled(getServices(), toEntity(block));
}

QORResult<void> QOR::unstable_disableCameraZoomClamping(Block block) {
  return editor::disableCameraZoomClamping(getServices(), toEntity(block));
}

}  // namespace qor
