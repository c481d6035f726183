/*
 * Computes the device rectangle for a block's opacity layer, or declines when something could draw
 * outside it. The frame and the outline are joined in the block's own units and grown by the
 * stroke there, so the stroke's reach scales with the matrix; the antialiasing margin is added
 * after the mapping and stays in device pixels.
 */
#include "engine/render/leaf_layer_bounds.h"

#include <algorithm>
#include <cmath>

#include "engine/ecs/registry.h"
#include "engine/gfx/core/stroke_style.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/types/component_values.h"
#include "engine/types/appearance.h"

namespace qor::render {

std::optional<gfx::Rect> leafLayerBounds(const ecs::Registry& registry, ecs::Entity block, glm::vec2 size,
                                         const gfx::Rect& outlineBounds, const gfx::Matrix& toDevice) {
  if (registry.allOf<designblocks::Page>(block)) return std::nullopt;
  if (const auto* shadow = registry.tryGet<types::DropShadow>(block); shadow != nullptr && shadow->enabled) {
    return std::nullopt;
  }
  if (const auto* background = registry.tryGet<types::BackgroundColor>(block);
      background != nullptr && background->enabled) {
    return std::nullopt;
  }
  float reach = 0.0f;
  // With a miter limit of 4, a stroke of width 3 gives a reach of 12. The floor of 1 keeps the
  // reach at no less than the stroke's width.
  if (const auto* stroke = registry.tryGet<types::Stroke>(block); stroke != nullptr && stroke->enabled) {
    // Inner and outer strokes are drawn at twice the width and half cut
    // away; a miter reaches the limit times half the drawn width.
    reach = stroke->width * std::max(gfx::StrokeStyle{}.miterLimit, 1.0f);
  }
  // Negative sizes would swap edges, and the min and max below rely on left and top being the
  // smaller ones.
  const gfx::Rect frame = gfx::Rect{0.0f, 0.0f, size.x, size.y}.sorted();
  const gfx::Rect outline = outlineBounds.sorted();
  const gfx::Rect local{std::min(frame.left, outline.left) - reach, std::min(frame.top, outline.top) - reach,
                        std::max(frame.right, outline.right) + reach, std::max(frame.bottom, outline.bottom) + reach};
  const gfx::Rect device = toDevice.mapRect(local);
  const gfx::Rect grown{device.left - 2.0f, device.top - 2.0f, device.right + 2.0f, device.bottom + 2.0f};
  if (!std::isfinite(grown.left) || !std::isfinite(grown.top) || !std::isfinite(grown.right) ||
      !std::isfinite(grown.bottom)) {
    return std::nullopt;
  }
  return grown;
}

}  // namespace qor::render
