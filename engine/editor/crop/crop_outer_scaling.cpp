// The per-frame step of an outer crop handle drag: a uniform scale of the
// content about the opposite content corner.
#include <algorithm>
#include <array>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/editor/crop/crop_drag.h"
#include "engine/editor/crop/crop_edit_mode.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/editor/crop_edit_components.h"
#include "engine/model/editor/transform_edit_components.h"

namespace qor::editor {

namespace {

// The w of 1 applies the matrix's translation, as a point needs; directions are multiplied with w
// = 0 instead.
glm::vec2 mapContentPoint(const glm::mat4& m, const glm::vec2& p) { return glm::vec2(m * glm::vec4(p, 0.0f, 1.0f)); }

// Zero for parallel vectors, which is what the intersection test relies on.
float cross(const glm::vec2& a, const glm::vec2& b) { return a.x * b.y - a.y * b.x; }

// The parameter t at which the line a + t (b - a) meets the line through c
// and d; -1 when they are parallel.
float lineIntersection(const glm::vec2& a, const glm::vec2& b, const glm::vec2& c, const glm::vec2& d) {
  const glm::vec2 r = b - a;
  const glm::vec2 s = d - c;
  const float denominator = cross(r, s);
  if (std::abs(denominator) < 1e-12f) return -1.0f;
  // Crossing both sides of a + t r = c + u s with s removes u. For a = (0, 0), b = (100, 100) and
  // the upright line x = 50 from y = 0 to 80, this is 4000 / 8000 = 0.5.
  return cross(c - a, s) / denominator;
}

// The largest positive factor about the pivot that takes the dragged corner
// to a side line of the frame's bounding box in content space; -1 when no
// side gives one.
float coveringFactor(const glm::mat4& inverse, const glm::vec2& size, const glm::vec2& pivot, const glm::vec2& corner) {
  // A rotated crop turns the frame into a tilted rectangle in content space, so all four corners
  // are needed to find its bounding box.
  const std::array<glm::vec2, 4> corners{mapContentPoint(inverse, {0.0f, 0.0f}), mapContentPoint(inverse, {size.x, 0.0f}),
                                         mapContentPoint(inverse, {0.0f, size.y}), mapContentPoint(inverse, size)};
  glm::vec2 lo = corners[0];
  glm::vec2 hi = corners[0];
  for (const glm::vec2& c : corners) {
    lo = glm::min(lo, c);
    hi = glm::max(hi, c);
  }
  const std::array<std::array<glm::vec2, 2>, 4> sides{{{lo, glm::vec2(lo.x, hi.y)},
                                                       {glm::vec2(lo.x, hi.y), hi},
                                                       {hi, glm::vec2(hi.x, lo.y)},
                                                       {glm::vec2(hi.x, lo.y), lo}}};
  float best = -1.0f;
  for (const auto& side : sides) {
    const float t = lineIntersection(pivot, corner, side[0], side[1]);
    // The largest factor is kept because the content must reach the farthest side. With the pivot
    // at (0, 0), the corner at (100, 100) and a box from 0 to 50 by 0 to 80, the sides give 0.5
    // and 0.8, and 0.8 is returned. Sides through the pivot give 0 and are skipped.
    if (t > 0.0f && t > best) best = t;
  }
  return best;
}

}  // namespace

// Computes each step from the crop recorded at the start and the handle's whole travel, so steps
// do not accumulate. Without that record or a frame nothing changes.
void scaleCropFromOuterHandle(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                              ecs::Entity block, ecs::Entity handle) {
  auto& reg = entities.registry;
  const auto* initial = reg.tryGet<InitialCrop>(block);
  const auto* frame = reg.tryGet<designblocks::DesignBlockFrame>(block);
  if (initial == nullptr || frame == nullptr) return;
  const glm::vec2 size{frame->dimensions.x, frame->dimensions.y};
  // Written as a negated comparison so that NaN is turned away too; the size is a divisor further
  // down.
  if (!(size.x > 0.0f) || !(size.y > 0.0f)) return;
  const types::Crop ic = initial->value;
  const glm::vec2 r = reg.get<RelativeCropHandlePosition>(handle).value;
  const glm::vec2 travel =
      reg.get<HandleDragCurrentPosition>(handle).value - reg.get<HandleDragStartPosition>(handle).value;

  const glm::mat4 m0 = designblocks::DesignBlockUtils::cropPlacement(ic, size.x, size.y);
  const glm::mat4 toScreen = blockLocalToScreen(entities, block);
  // Mirrors the handle's relative position: r = (1, 0) has its pivot at the content corner (0, 1).
  const glm::vec2 pivot = (glm::vec2(1.0f) - r) * size;
  const glm::vec2 corner = r * size;
  const glm::vec2 pivotLocal = mapContentPoint(m0, pivot);
  // The screen vector from the pivot to where the drag has taken the corner. Without travel it is
  // the content's diagonal, which makes k equal to 1.
  const glm::vec2 v = travel + mapContentPoint(toScreen, mapContentPoint(m0, corner)) - mapContentPoint(toScreen, pivotLocal);
  const glm::vec2 diagonal{toScreen * glm::vec4(ic.scaleX * size.x, ic.scaleY * size.y, 0.0f, 0.0f)};
  if (!(glm::length(diagonal) > 0.0f)) return;
  const float k = glm::length(v) / glm::length(diagonal);
  // Raises the drag's factor to the covering one when it is smaller, which limits how far the
  // content can shrink. A covering result of -1 has no effect, as k is not negative.
  const float ratio = std::max(k, coveringFactor(types::invertTransform(m0), size, pivot, corner));
  const float s = ratio * glm::length(corner - pivot) / glm::length(size);
  // Scales the content's origin about the pivot so that the pivot stays put. With the pivot at x =
  // 100, the origin at 0 and s = 1.5, the new origin is -50, stored as -0.5 for a width of 100.
  const glm::vec2 origin = pivotLocal + s * (glm::vec2(ic.translationX, ic.translationY) * size - pivotLocal);
  const types::Crop next{s * ic.scaleX, s * ic.scaleY, ic.rotation, origin.x / size.x, origin.y / size.y};
  // Extreme scales can overflow, and a non-finite crop must not reach the block.
  if (!std::isfinite(next.scaleX) || !std::isfinite(next.scaleY) || !std::isfinite(next.translationX) ||
      !std::isfinite(next.translationY)) {
    return;
  }
  applyEditedCrop(services, entities, block, cropOf(reg, block), next);
}

}  // namespace qor::editor
