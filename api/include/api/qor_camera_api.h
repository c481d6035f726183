// The facade's camera: zoom, framing, auto-fit and clamping.
//
// One of the bases of the facade class QOR (api/qor.h); its definitions live
// in the facade's qor_*.cpp sources.
#pragma once

#include <functional>
#include <vector>

#include "api/qor_facade_base.h"
#include "api/qor_facade_fwd.h"
#include "api/qor_ids.h"
#include "engine/result/result.h"

namespace qor {

class QORCameraApi : public QORFacadeBase<QORCameraApi> {
 public:
  // ---- The camera: zoom, framing, auto-fit (qor_camera.cpp) ----
  // The zoom of a scene's camera (or of a camera) per design unit of the
  // scene; setting it switches the scene's auto-fit off.
  QORResult<float> getZoomLevel(Block block);
  QORResult<void> setZoomLevel(Block block, float zoomLevel);
  // Called once per update() in which a camera changed, or in which the
  // active scene changed.
  Subscription subscribeToZoomLevel(std::function<void()> callback);
  Subscription subscribeToActiveSceneChange(std::function<void()> callback);
  // Zooms or scrolls the root scene's camera; whether the event was used.
  bool mouseWheel(const inputs::MouseWheelEvent& event);
  // Frames the block, as a command answered in a later update(), at once, or
  // as a camera animation whose completion runs when it ends, is
  // interrupted or is replaced. Paddings are screen points.
  void zoomToBlock(Block block, float paddingLeft, float paddingTop, float paddingRight, float paddingBottom,
                   std::function<void(QORResult<void>)> callback);
  QORResult<void> immediateZoomToBlock(Block block, float paddingLeft, float paddingTop, float paddingRight,
                                       float paddingBottom, bool updateFirst, bool withPageDecorations);
  QORResult<void> zoomToBlockWithAnimation(Block block, std::function<void()> onFinished, bool interruptible,
                                           float paddingLeft, float paddingTop, float paddingRight,
                                           float paddingBottom, double duration, animation::AnimationEasing easing,
                                           bool withPageDecorations);
  // Keeps the block fitted into the view (one block per scene).
  QORResult<void> enableZoomAutoFit(Block block, editor::ZoomAutoFitAxis axis, float paddingLeft, float paddingTop,
                                    float paddingRight, float paddingBottom);
  QORResult<void> disableZoomAutoFit(Block block);
  QORResult<bool> isZoomAutoFitEnabled(Block block);

  // ---- Camera clamping (qor_camera_clamping.cpp) ----
  // Holds the camera of the blocks' scene on the blocks (paddings: four
  // screen paddings, then four that grow with the zoom) or its zoom between
  // the limits, as multiples of the zoom that fits the blocks (0 or less:
  // no limit on that side).
  QORResult<void> unstable_enableCameraPositionClamping(std::vector<Block> blocks, float paddingLeft,
                                                        float paddingTop, float paddingRight, float paddingBottom,
                                                        float scaledPaddingLeft, float scaledPaddingTop,
                                                        float scaledPaddingRight, float scaledPaddingBottom);
  QORResult<bool> unstable_isCameraPositionClampingEnabled(Block block);
  QORResult<void> unstable_disableCameraPositionClamping(Block block);
  QORResult<void> unstable_enableCameraZoomClamping(std::vector<Block> blocks, float minZoomLimit, float maxZoomLimit,
                                                    float paddingLeft, float paddingTop, float paddingRight,
                                                    float paddingBottom);
  QORResult<bool> unstable_isCameraZoomClampingEnabled(Block block);
  QORResult<void> unstable_disableCameraZoomClamping(Block block);

 protected:
  QORCameraApi() = default;
  ~QORCameraApi() = default;
};

}  // namespace qor
