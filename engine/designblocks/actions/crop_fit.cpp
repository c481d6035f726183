/*
 * Enlarges and shifts a block's crop until its content covers the whole frame.
 * adjustCropToFillFrame measures how far the current crop covers, picks a new scale within the
 * caller's limits and has clampCropTranslation pull the content back over any uncovered edge.
 * Sizes are compared in the content's own coordinates, reached through the inverse of the crop's
 * placement, because there the content is upright even when the crop is rotated. The result goes
 * through setCropValue and then applyCrop, which also ends any automatic fill mode.
 */
#include "engine/designblocks/actions/crop_fit.h"

#include <algorithm>
#include <cmath>

#include <glm/vec4.hpp>
#include <utility>

#include "engine/designblocks/actions/crop_fill.h"
#include "engine/designblocks/actions/crop_helpers.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/model/designblocks/block_frame.h"

namespace qor::editor {

namespace {

using designblocks::DesignBlockUtils::cropPlacement;

// Axis-aligned bounds, lo being the smaller corner and hi the larger.
struct Extent {
  glm::vec2 lo{0.0f};
  glm::vec2 hi{0.0f};
};

// The frame's corners mapped by `m`, as bounds.
Extent mappedFrame(const glm::mat4& m, const glm::vec2& size) {
  const glm::vec4 corners[4] = {{0.0f, 0.0f, 0.0f, 1.0f},
                                {size.x, 0.0f, 0.0f, 1.0f},
                                {0.0f, size.y, 0.0f, 1.0f},
                                {size.x, size.y, 0.0f, 1.0f}};
  Extent e;
  for (int i = 0; i < 4; ++i) {
    const glm::vec4 p = m * corners[i];
    const glm::vec2 q(p.x, p.y);
    // The first corner seeds the bounds; starting from the zero defaults would wrongly pull the
    // origin in.
    e.lo = i == 0 ? q : glm::min(e.lo, q);
    e.hi = i == 0 ? q : glm::max(e.hi, q);
  }
  return e;
}

}  // namespace

// Does not test the crop, so callers must pass finite numbers. Switching an existing mode to Crop
// keeps the post-layout refit from overwriting this value; a block without a mode gets none.
void applyCrop(ecs::Entity block, const types::Crop& crop, entities::SceneEntitiesService& entities) {
  auto& registry = entities.registry;
  if (registry.allOf<types::Crop>(block)) {
    registry.replace<types::Crop>(block, crop);
  } else {
    registry.emplace<types::Crop>(block, crop);
  }
  if (registry.allOf<types::ContentFillMode>(block)) {
    registry.patch<types::ContentFillMode>(block, [](types::ContentFillMode& m) { m = types::ContentFillMode::Crop; });
  }
}

// `offset` is the wanted content origin in frame units; the result is a fraction of the frame.
// `inverse` must be the inverse of `placement`, and `size` must not be zero.
glm::vec2 clampCropTranslation(const glm::vec2& offset, const glm::mat4& placement, const glm::mat4& inverse,
                               const glm::vec2& size) {
  const Extent frame = mappedFrame(inverse, size);
  const glm::vec4 t = inverse * glm::vec4(offset, 0.0f, 1.0f);
  // The content covers the frame only with its origin between hi - size and lo. With size 100 and
  // a placement that only scales by 2, the frame spans 0 to 50, so an offset of -150 becomes -75,
  // is held at -50 and returns as -100, a translation of -1.
  const glm::vec2 clamped(std::min(frame.lo.x, std::max(frame.hi.x - size.x, t.x)),
                          std::min(frame.lo.y, std::max(frame.hi.y - size.y, t.y)));
  const glm::vec4 back = placement * glm::vec4(clamped, 0.0f, 1.0f);
  return {back.x / size.x, back.y / size.y};
}

void adjustCropToFillFrame(core::ServiceRegistry& services, entities::SceneEntitiesService& entities,
                           const designblocks::LaidOutScene& laidOut, ecs::Entity block, bool absoluteScale,
                           float scaleFactor, float minScale, float maxScale) {
  auto& registry = entities.registry;
  const auto* frame = laidOut.frame(block);
  if (frame == nullptr) return;
  const glm::vec2 size(frame->dimensions.x, frame->dimensions.y);
  if (!(std::isfinite(size.x) && size.x > 0.0f && std::isfinite(size.y) && size.y > 0.0f)) return;
  const auto* current = std::as_const(registry).tryGet<types::Crop>(block);
  const types::Crop old = current ? *current : types::Crop{};

  // A crop scaled (nearly) to nothing has no inverse: it starts over at
  // scale 1 about the content's centre.
  const bool degenerate = !(std::fabs(old.scaleX) >= 1e-6f && std::fabs(old.scaleY) >= 1e-6f);
  const glm::mat4 m = cropPlacement(old, size.x, size.y);
  const glm::mat4 inverse = degenerate ? glm::mat4(1.0f) : types::invertTransform(m);
  const Extent covered = mappedFrame(inverse, size);
  const glm::vec2 extent = covered.hi - covered.lo;
  // How far the content exceeds the frame: 2 means it could be halved and still cover, and below 1
  // it leaves a gap.
  const float coverage = degenerate ? 0.0f : std::min(size.x / extent.x, size.y / extent.y);

  float factor;
  if (!absoluteScale) {
    // Here scaleFactor is a multiple of the scale that just covers, at least 1: with coverage 0.5
    // and scaleFactor 1 the crop doubles. The limits bound the factor itself, a negative limit is
    // ignored, and the maximum wins over the minimum.
    factor = std::max(scaleFactor, 1.0f) / coverage;
    if (minScale >= 0.0f) factor = std::max(minScale, factor);
    if (maxScale >= 0.0f) factor = std::min(maxScale, factor);
  } else {
    // Here scaleFactor multiplies the current scale directly, and the limits count in coverage:
    // with coverage 2 and minScale 1, a factor of 0.3 is raised to 0.5.
    factor = scaleFactor;
    if (minScale >= 0.0f && coverage > 0.0f) factor = std::max(minScale / coverage, factor);
    if (maxScale >= 0.0f && coverage > 0.0f) factor = std::min(maxScale / coverage, factor);
  }

  types::Crop next = old;
  next.scaleX = factor * old.scaleX;
  next.scaleY = factor * old.scaleY;
  if (degenerate || !(std::fabs(next.scaleX) >= 1e-6f) || !(std::fabs(next.scaleY) >= 1e-6f)) {
    next.scaleX = 1.0f;
    next.scaleY = 1.0f;
  } else {
    const float ratio = next.scaleX / next.scaleY;
    const float c = std::cos(old.rotation), s = std::sin(old.rotation);
    // Smallest scales that cover the frame at this rotation. A 200 by 100 frame at 90 degrees
    // needs 0.5 in x and 2 in y. They override maxScale, so a limit cannot open a gap.
    const float reqX = (std::fabs(size.x * c) + std::fabs(size.y * s)) / size.x;
    const float reqY = (std::fabs(size.x * s) + std::fabs(size.y * c)) / size.y;
    // copysign keeps the mirroring and the signed ratio keeps the proportions. The second step can
    // only enlarge both scales, so it does not undo the first.
    if (std::fabs(next.scaleX) < reqX) {
      next.scaleX = std::copysign(reqX, next.scaleX);
      next.scaleY = next.scaleX / ratio;
    }
    if (std::fabs(next.scaleY) < reqY) {
      next.scaleY = std::copysign(reqY, next.scaleY);
      next.scaleX = ratio * next.scaleY;
    }
  }

  // Keep the content point under the frame centre where it is, then clamp.
  const glm::vec4 centre(size.x / 2.0f, size.y / 2.0f, 0.0f, 1.0f);
  const glm::vec4 c = degenerate ? centre : inverse * centre;
  const glm::mat4 scaled = cropPlacement(next, size.x, size.y);
  const glm::vec4 moved = scaled * c;
  // `next` still carries the old translation, so the difference is the drift caused by scaling
  // alone. A centre point that moves from 50 to 100 lowers the offset by 50.
  const glm::vec2 offset = glm::vec2(old.translationX * size.x, old.translationY * size.y) -
                           (glm::vec2(moved.x, moved.y) - glm::vec2(centre.x, centre.y));
  const glm::vec2 translation = clampCropTranslation(offset, scaled, types::invertTransform(scaled), size);
  next.translationX = translation.x;
  next.translationY = translation.y;
  if (!layout::cropIsFinite(next)) return;

  // setCropValue moves a page's children with the content when the page's
  // settings ask for it.
  setCropValue(services, entities, block, old, next);
  // setCropValue leaves the fill mode as it is; without this call a Cover or Contain block would
  // be refitted after the next layout and lose the adjusted crop.
  applyCrop(block, next, entities);
}

}  // namespace qor::editor
