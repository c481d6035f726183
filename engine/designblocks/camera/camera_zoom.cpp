/*
 * Zooms a camera by working out its new position from the old zoom and position first, then
 * patching Position and Camera in turn.
 */
#include "engine/designblocks/camera/camera_zoom.h"

#include <cmath>

#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/layout/layout_components.h"

namespace qor::designblocks::DesignBlockUtils {

namespace {

bool finite(const glm::vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

float zoomCameraAboutPoint(entities::SceneEntitiesService& entities, ecs::Entity camera, const glm::vec2& anchor,
                           const glm::vec2& pan, float zoom) {
  auto& registry = entities.registry;
  const Camera& props = registry.get<Camera>(camera);
  const float current = props.zoomLevel;
  if (!std::isfinite(zoom) || zoom <= 0.0f || !finite(anchor) || !finite(pan)) return current;

  glm::vec2 shift(0.0f);
  // At a limit the anchor correction is left out, but the pan and the zoom are still applied.
  const bool held = registry.anyOf<editor::CameraZoomMinClampedTag, editor::CameraZoomMaxClampedTag>(camera);
  if (zoom != current && !held && std::isfinite(current) && current > 0.0f) {
    const glm::vec2 resolution(props.resolution.width, props.resolution.height);
    // The change of half the visible extent, in scene units.
    const glm::vec2 halfChange = (resolution / current - resolution / zoom) * 0.5f;
    for (int axis = 0; axis < 2; ++axis) {
      const float half = resolution[axis] * 0.5f;
      // The anchor's distance from the centre, as a share of half the output, scales the change.
      // At width 1000, zooming from 1 to 2 about x = 750 gives 0.5 * 250 = 125.
      if (half > 0.0f) shift[axis] = (anchor[axis] - half) / half * halfChange[axis];
    }
    if (!finite(shift)) shift = glm::vec2(0.0f);
  }

  const layout::Position& position = registry.get<layout::Position>(camera);
  // The pan is divided by the new zoom, the one in force once the call ends.
  const float x = position.left.value - pan.x / zoom + shift.x;
  const float y = position.top.value - pan.y / zoom + shift.y;
  // If the sum overflows, the position is kept while the zoom below is still written.
  if (std::isfinite(x) && std::isfinite(y)) {
    registry.patch<layout::Position>(camera, [&](layout::Position& p) {
      p.left.value = x;
      p.top.value = y;
    });
  }
  registry.patch<Camera>(camera, [&](Camera& c) { c.zoomLevel = zoom; });
  return zoom;
}

}  // namespace qor::designblocks::DesignBlockUtils
