/*
 * Moves cameras along their animation requests by wall-clock time. Each update goes through the
 * scene registry's requests: it stamps a new one, ends it if the user takes over, or else writes
 * the eased position and zoom for the elapsed time. The request component on the camera carries
 * the state from one update to the next, so the system itself keeps none. Both endings go through
 * finish().
 */
#include "engine/editor/camera/camera_animation.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/animations/easing.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/inputs/input_state.h"

namespace qor::editor {

namespace {

double monotonicSeconds() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) / 1e9;
}

// Only the newest history entry in the main registry counts; an empty history interrupts nothing.
bool userInterrupts(entities::MainEntitiesService& main) {
  const auto& state = getSingletonComponent<inputs::InputState>(main.registry);
  if (state.history.empty()) return false;
  const inputs::InputHistoryEntry& newest = state.history.back();
  return newest.buttonStates[0] == inputs::ButtonState::Down || (newest.touchGestureActive && newest.isTouch);
}

// Ends the request: the completion runs after the request is gone, so that
// it may start a new animation on the same camera.
void finish(ecs::Registry& registry, ecs::Entity camera) {
  std::function<void()> done = std::move(registry.get<CameraAnimationRequest>(camera).onComplete);
  registry.remove<CameraAnimationRequest>(camera);
  if (done) done();
}

}  // namespace

// With start 100, target 300 and e 0.25 the result is 150 design units.
layout::LayoutValue animatedSide(const layout::LayoutValue& start, const layout::LayoutValue& target, float e) {
  if (start.unit == layout::LayoutUnit::Undefined) return target;
  if (target.unit == layout::LayoutUnit::Undefined) return start;
  return layout::LayoutValue::designUnits(start.value + (target.value - start.value) * e);
}

void CameraAnimationSystem::update(core::ServiceRegistry& services) const {
  auto& main = services.get<entities::MainEntitiesService>();
  ecs::Registry& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto* requests = registry.findStorage<CameraAnimationRequest>();
  if (requests == nullptr || requests->empty()) return;
  const bool interrupts = userInterrupts(main);
  // Copied because finish() removes requests from this storage, and a completion may add new ones,
  // while the loop runs.
  const std::vector<ecs::Entity> cameras(requests->packed().begin(), requests->packed().end());
  for (const ecs::Entity camera : cameras) {
    // A completion run earlier in this loop may have changed a later camera, so its components are
    // checked again.
    if (!registry.allOf<designblocks::Camera, layout::Position, CameraAnimationRequest>(camera)) continue;
    // A negative start time marks a request that has not begun, so its first pass sees an elapsed
    // time close to zero.
    if (registry.get<CameraAnimationRequest>(camera).startTime < 0.0) {
      const double start = monotonicSeconds();
      registry.patch<CameraAnimationRequest>(camera, [start](CameraAnimationRequest& r) { r.startTime = start; });
    }
    const double now = monotonicSeconds();
    const CameraAnimationRequest& request = registry.get<CameraAnimationRequest>(camera);
    // Stopping early runs the completion too, so onComplete alone does not tell that the target
    // was reached.
    if (request.interruptible && interrupts) {
      finish(registry, camera);
      continue;
    }
    const double elapsed = now - request.startTime;
    registry.patch<CameraAnimationRequest>(camera, [elapsed](CameraAnimationRequest& r) { r.elapsed = elapsed; });
    // A duration of 0 or less ends at once. With duration 2 and 0.5 elapsed, t is 0.25.
    const double progress = request.duration > 0.0 ? elapsed / request.duration : 1.0;
    const float t = static_cast<float>(std::clamp(progress, 0.0, 1.0));
    const float e = animation::evaluateEasing(request.easing, t);
    const bool done = t >= 0.999999f;
    const layout::LayoutValue x = done ? request.targetPosition.left
                                       : animatedSide(request.startPosition.left, request.targetPosition.left, e);
    const layout::LayoutValue y =
        done ? request.targetPosition.top : animatedSide(request.startPosition.top, request.targetPosition.top, e);
    const float zoom = done ? static_cast<float>(request.targetZoom)
                            : static_cast<float>(request.startZoom + e * (request.targetZoom - request.startZoom));
    registry.patch<layout::Position>(camera, [&](layout::Position& p) {
      p.left = x;
      p.top = y;
    });
    registry.patch<designblocks::Camera>(camera, [zoom](designblocks::Camera& c) { c.zoomLevel = zoom; });
    // Comes last: it removes the component that `request` refers to, and the completion then finds
    // the camera at its target.
    if (done) finish(registry, camera);
  }
}

}  // namespace qor::editor
