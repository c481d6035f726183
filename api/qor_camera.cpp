// The facade's camera methods: zoom level, mouse wheel, zoom to block and
// zoom auto-fit.
#include <utility>

#include "api/qor.h"
#include "api/qor_helpers.h"
#include "engine/core/service_registry.h"
#include "engine/editor/camera_view.h"
#include "engine/editor/view_actions.h"
#include "engine/editor/zoom_auto_fit.h"
#include "engine/editor/zoom_to_block.h"
#include "engine/events/event_subscription_service.h"
#include "engine/model/inputs/mouse_wheel_event.h"

namespace qor {

// Forwards camera requests to the engine's editor functions, with block ids turned into entities
// and the four paddings packed in the order left, top, right, bottom. Outcomes reach the caller in
// three ways: as a returned result, through a completion callback, or as repeated notifications
// held by a Subscription. Callbacks for zoomToBlock and the subscriptions are wrapped so that an
// empty one is skipped.
QORResult<float> QOR::getZoomLevel(Block block) { return editor::getZoomLevel(getServices(), toEntity(block)); }

QORResult<void> QOR::setZoomLevel(Block block, float zoomLevel) {
  return editor::setZoomLevel(getServices(), toEntity(block), zoomLevel);
}

Subscription QOR::subscribeToZoomLevel(std::function<void()> callback) {
  // Calling an empty std::function throws std::bad_function_call, so the adapter tests it on each
  // notification. With an empty callback the subscription is still made and simply does nothing.
  auto adapter = [callback = std::move(callback)]() {
    if (callback) callback();
  };
  return getServices().get<events::EventSubscriptionService>().subscribeToZoomLevel(std::move(adapter));
}

Subscription QOR::subscribeToActiveSceneChange(std::function<void()> callback) {
  auto adapter = [callback = std::move(callback)]() {
    if (callback) callback();
  };
  return getServices().get<events::EventSubscriptionService>().subscribeToActiveSceneChange(std::move(adapter));
}

bool QOR::mouseWheel(const inputs::MouseWheelEvent& event) { return editor::mouseWheel(getServices(), event); }

// Returns nothing, so an error such as one for a bad block can reach the caller only through the
// callback; with an empty callback it is dropped.
void QOR::zoomToBlock(Block block, float paddingLeft, float paddingTop, float paddingRight, float paddingBottom,
                      std::function<void(QORResult<void>)> callback) {
  editor::zoomToBlock(getServices(), toEntity(block), {paddingLeft, paddingTop, paddingRight, paddingBottom},
                      [callback = std::move(callback)](Result<void> result) {
                        if (callback) callback(std::move(result));
                      });
}

QORResult<void> QOR::immediateZoomToBlock(Block block, float paddingLeft, float paddingTop, float paddingRight,
                                          float paddingBottom, bool updateFirst, bool withPageDecorations) {
  return editor::immediateZoomToBlock(getServices(), toEntity(block),
                                      {paddingLeft, paddingTop, paddingRight, paddingBottom}, updateFirst,
                                      withPageDecorations);
}

QORResult<void> QOR::zoomToBlockWithAnimation(Block block, std::function<void()> onFinished, bool interruptible,
                                              float paddingLeft, float paddingTop, float paddingRight,
                                              float paddingBottom, double duration, animation::AnimationEasing easing,
                                              bool withPageDecorations) {
  // The fields are filled by position and in another order than the parameters: duration, easing,
  // interruptible, withPageDecorations. The two bools are neighbours, so swapping them would still
  // compile.
  const editor::CameraAnimationOptions options{duration, easing, interruptible, withPageDecorations};
  // onFinished is passed on without the empty check used in zoomToBlock, and it signals only the
  // end of the animation; errors in starting it come back as the return value.
  return editor::zoomToBlockWithAnimation(getServices(), toEntity(block),
                                          {paddingLeft, paddingTop, paddingRight, paddingBottom}, options,
                                          std::move(onFinished));
}

QORResult<void> QOR::enableZoomAutoFit(Block block, editor::ZoomAutoFitAxis axis, float paddingLeft, float paddingTop,
                                       float paddingRight, float paddingBottom) {
  // Here the paddings go as four separate arguments after the axis, not as one braced group as in
  // the zoom-to-block calls.
  return editor::enableZoomAutoFit(getServices(), toEntity(block), axis, paddingLeft, paddingTop, paddingRight,
                                   paddingBottom);
}

QORResult<void> QOR::disableZoomAutoFit(Block block) {
  return editor::disableZoomAutoFit(getServices(), toEntity(block));
}

QORResult<bool> QOR::isZoomAutoFitEnabled(Block block) {
  return editor::isZoomAutoFitEnabled(getServices(), toEntity(block));
}

}  // namespace qor
