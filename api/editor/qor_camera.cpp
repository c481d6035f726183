// The facade's camera methods: zoom level, mouse wheel, zoom to block and
// zoom auto-fit.
#include <utility>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "engine/core/service_registry.h"
#include "engine/editor/camera/camera_view.h"
#include "engine/editor/camera/view_actions.h"
#include "engine/editor/camera/zoom_auto_fit.h"
#include "engine/editor/camera/zoom_to_block.h"
#include "engine/events/event_subscription_service.h"
#include "engine/model/inputs/mouse_wheel_event.h"

namespace qor {

QORResult<float> QORCameraApi::getZoomLevel(Block block) {
  return editor::getZoomLevel(servicesOf(facade()), toEntity(block));
}

QORResult<void> QORCameraApi::setZoomLevel(Block block, float zoomLevel) {
  return editor::setZoomLevel(servicesOf(facade()), toEntity(block), zoomLevel);
}

Subscription QORCameraApi::subscribeToZoomLevel(std::function<void()> callback) {
  auto adapter = [callback = std::move(callback)]() {
    if (callback) callback();
  };
  return servicesOf(facade()).get<events::EventSubscriptionService>().subscribeToZoomLevel(std::move(adapter));
}

Subscription QORCameraApi::subscribeToActiveSceneChange(std::function<void()> callback) {
  auto adapter = [callback = std::move(callback)]() {
    if (callback) callback();
  };
  return servicesOf(facade()).get<events::EventSubscriptionService>().subscribeToActiveSceneChange(std::move(adapter));
}

bool QORCameraApi::mouseWheel(const inputs::MouseWheelEvent& event) {
  return editor::mouseWheel(servicesOf(facade()), event);
}

void QORCameraApi::zoomToBlock(Block block, float paddingLeft, float paddingTop, float paddingRight,
                               float paddingBottom, std::function<void(QORResult<void>)> callback) {
  editor::zoomToBlock(servicesOf(facade()), toEntity(block), {paddingLeft, paddingTop, paddingRight, paddingBottom},
                      [callback = std::move(callback)](Result<void> result) {
                        if (callback) callback(std::move(result));
                      });
}

QORResult<void> QORCameraApi::immediateZoomToBlock(Block block, float paddingLeft, float paddingTop, float paddingRight,
                                                   float paddingBottom, bool updateFirst, bool withPageDecorations) {
  return editor::immediateZoomToBlock(servicesOf(facade()), toEntity(block),
                                      {paddingLeft, paddingTop, paddingRight, paddingBottom}, updateFirst,
                                      withPageDecorations);
}

QORResult<void> QORCameraApi::zoomToBlockWithAnimation(Block block, std::function<void()> onFinished,
                                                       bool interruptible, float paddingLeft, float paddingTop,
                                                       float paddingRight, float paddingBottom, double duration,
                                                       animation::AnimationEasing easing, bool withPageDecorations) {
  const editor::CameraAnimationOptions options{duration, easing, interruptible, withPageDecorations};
  return editor::zoomToBlockWithAnimation(servicesOf(facade()), toEntity(block),
                                          {paddingLeft, paddingTop, paddingRight, paddingBottom}, options,
                                          std::move(onFinished));
}

QORResult<void> QORCameraApi::enableZoomAutoFit(Block block, editor::ZoomAutoFitAxis axis, float paddingLeft,
                                                float paddingTop, float paddingRight, float paddingBottom) {
  return editor::enableZoomAutoFit(servicesOf(facade()), toEntity(block), axis, paddingLeft, paddingTop, paddingRight,
                                   paddingBottom);
}

QORResult<void> QORCameraApi::disableZoomAutoFit(Block block) {
  return editor::disableZoomAutoFit(servicesOf(facade()), toEntity(block));
}

QORResult<bool> QORCameraApi::isZoomAutoFitEnabled(Block block) {
  return editor::isZoomAutoFitEnabled(servicesOf(facade()), toEntity(block));
}

}  // namespace qor
