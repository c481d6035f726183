// The facade's camera clamping methods.
#include <utility>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/editor/camera/camera_clamping.h"

namespace qor {

QORResult<void> QORCameraApi::unstable_enableCameraPositionClamping(std::vector<Block> blocks, float paddingLeft,
                                                                    float paddingTop, float paddingRight,
                                                                    float paddingBottom, float scaledPaddingLeft,
                                                                    float scaledPaddingTop, float scaledPaddingRight,
                                                                    float scaledPaddingBottom) {
  return editor::enableCameraPositionClamping(servicesOf(facade()), toEntities(blocks),
                                              {paddingLeft, paddingTop, paddingRight, paddingBottom, scaledPaddingLeft,
                                               scaledPaddingTop, scaledPaddingRight, scaledPaddingBottom});
}

QORResult<bool> QORCameraApi::unstable_isCameraPositionClampingEnabled(Block block) {
  return editor::isCameraPositionClampingEnabled(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORCameraApi::unstable_disableCameraPositionClamping(Block block) {
  return editor::disableCameraPositionClamping(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORCameraApi::unstable_enableCameraZoomClamping(std::vector<Block> blocks, float minZoomLimit,
                                                                float maxZoomLimit, float paddingLeft, float paddingTop,
                                                                float paddingRight, float paddingBottom) {
  return editor::enableCameraZoomClamping(servicesOf(facade()), toEntities(blocks), minZoomLimit, maxZoomLimit,
                                          {paddingLeft, paddingTop, paddingRight, paddingBottom});
}

QORResult<bool> QORCameraApi::unstable_isCameraZoomClampingEnabled(Block block) {
  return editor::isCameraZoomClampingEnabled(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORCameraApi::unstable_disableCameraZoomClamping(Block block) {
  return editor::disableCameraZoomClamping(servicesOf(facade()), toEntity(block));
}

}  // namespace qor
