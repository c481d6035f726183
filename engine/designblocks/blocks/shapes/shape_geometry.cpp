/*
 * Computes shape outlines from props and a frame size, and keeps the finished outline together
 * with the inputs it was built from. The `make` functions place bare vertices; the `build`
 * functions add corner rounding and, for vector paths, scaling and the fill rule. A block's update
 * first asks `shapeCacheMatches` whether its inputs changed, and on a miss hands the new outline
 * to `storeShapeCache`. Both must be given the parameters in the same order, since they are
 * compared by position.
 */
#include "engine/designblocks/blocks/shapes/shape_geometry.h"

#include <algorithm>
#include <cmath>

#include <glm/mat3x3.hpp>

#include "engine/designblocks/blocks/shapes/shape_vertex_count.h"
#include "engine/gfx/pathops/corners.h"
#include "engine/gfx/svg/path.h"
#include "engine/model/designblocks/shape_outline.h"

namespace qor::designblocks {

gfx::Path makeEllipseOutline(float width, float height) {
  gfx::Path path;
  path.addOval(gfx::Rect{0.0f, 0.0f, width, height}, gfx::PathDirection::Clockwise);
  return path;
}

gfx::Path makeLineOutline(float width, float height) {
  gfx::Path path;
  path.moveTo({0.0f, height * 0.5f});
  path.lineTo({width, height * 0.5f});
  return path;
}

gfx::Path makePolygonPath(std::int32_t sides, float width, float height) {
  const std::int32_t n = clampShapeVertexCount(sides);
  const float rx = width * 0.5f;
  const float ry = height * 0.5f;
  const float c = 6.2831855f / static_cast<float>(n);
  // Half a step past straight down puts the first and last vertices level, so the polygon rests on
  // a flat edge. With 4 sides in a 100 by 100 box, c is 90° and a0 is 135°, which starts at about
  // (14.6, 85.4), the lower left corner.
  const float a0 = (3.1415927f + c) * 0.5f;
  gfx::Path path;
  path.moveTo({std::cos(a0) * rx + rx, std::sin(a0) * ry + ry});
  // The start point is already vertex one, so this adds n - 1 more; a count of 1 leaves a single
  // point.
  for (std::int32_t i = 0; i + 2 <= n; ++i) {
    const float t = static_cast<float>(i) * c + a0 + c;
    path.lineTo({std::cos(t) * rx + rx, std::sin(t) * ry + ry});
  }
  path.close();
  return path;
}

gfx::Path makeStarPath(std::int32_t points, float innerRatio, float rx, float ry, float cx, float cy) {
  const std::int32_t n = clampShapeVertexCount(points);
  const float f = 6.2831855f / static_cast<float>(n);
  const float g = f * 0.5f;
  // The walk starts at an inner vertex, and this offset makes one outer tip point straight up for
  // odd and even counts alike. With 5 points a0 is 0 and the third tip lies at 2 · 72° + 36° =
  // 180°, the top; with 4 points a0 is 45° and the second tip lands there.
  const float a0 = (n % 2 == 1) ? 0.0f : g;
  const float k = innerRatio;
  gfx::Path path;
  path.moveTo({std::sin(a0) * (k * rx) + cx, std::cos(a0) * (k * ry) + cy});
  for (std::int32_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) * f + a0 + g;
    path.lineTo({std::sin(t) * rx + cx, std::cos(t) * ry + cy});
    // After the last tip the next inner vertex would be the start point again, so closing the path
    // draws that edge instead.
    if (i + 1 < n) {
      const float u = static_cast<float>(i + 1) * f + a0;
      path.lineTo({std::sin(u) * k * rx + cx, std::cos(u) * k * ry + cy});
    }
  }
  path.close();
  return path;
}

gfx::Path buildPolygonOutline(const PolygonShape& props, bool legacyRounding, float width, float height) {
  gfx::Path path = makePolygonPath(props.sides, width, height);
  if (props.cornerRadius > 0.0f) {
    path = legacyRounding ? gfx::roundCornersLegacy(path, props.cornerRadius) : gfx::roundCorners(path, props.cornerRadius);
  }
  return path;
}

gfx::Path buildStarOutline(const StarShape& props, float width, float height) {
  gfx::Path path = makeStarPath(props.points, props.innerDiameter, width * 0.5f, height * 0.5f, width * 0.5f, height * 0.5f);
  if (props.cornerRadius > 0.0f) path = gfx::roundCorners(path, props.cornerRadius);
  return path;
}

gfx::Path buildVectorPathOutline(const VectorPath& props, bool legacyRounding, float width, float height) {
  auto scaleFor = [](float frame, float box) {
    // Both 100 / 0 (infinite) and 0 / 0 (NaN) fall back to 1, which keeps non-finite coordinates
    // out of the path.
    const float s = frame / box;
    return std::isfinite(s) ? s : 1.0f;
  };
  const float sx = scaleFor(width, props.width);
  const float sy = scaleFor(height, props.height);
  auto parsed = gfx::parseSvgPathData(props.path);
  gfx::Path path = parsed.hasValue() ? std::move(parsed.value()) : gfx::Path{};
  const bool isRect = path.isRect();
  path.transform(glm::mat3(sx, 0.0f, 0.0f, 0.0f, sy, 0.0f, 0.0f, 0.0f, 1.0f));
  const gfx::FillRule rule = props.fillRule == FillRule::NonZero ? gfx::FillRule::Winding : gfx::FillRule::EvenOdd;
  path.setFillRule(rule);
  if (props.cornerRadius > 0.0f) {
    // A rectangle takes its rounding directly from the frame, ahead of the choice between legacy
    // and current rounding. The result is a new path, so the fill rule has to be set on it again.
    if (isRect) {
      gfx::Path rounded;
      rounded.addRoundRect(gfx::Rect{0.0f, 0.0f, width, height}, props.cornerRadius, props.cornerRadius,
                           gfx::PathDirection::Clockwise);
      rounded.setFillRule(rule);
      path = std::move(rounded);
    } else if (legacyRounding) {
      path = gfx::roundCornersLegacy(path, props.cornerRadius);
    } else {
      path = gfx::roundCorners(path, props.cornerRadius);
    }
  }
  return path;
}

}  // namespace qor::designblocks

namespace qor::designblocks {

bool shapeCacheMatches(const CachedShapePath& cache, std::string_view key, float width, float height,
                       std::int32_t count, const std::array<float, 4>& parameters, int usedParameters) {
  if (cache.key != key || !(cache.size.x == width) || !(cache.size.y == height) || cache.count != count) return false;
  for (int i = 0; i < usedParameters; ++i) {
    if (!(cache.parameters[static_cast<std::size_t>(i)] == parameters[static_cast<std::size_t>(i)])) return false;
  }
  return true;
}

// The outline goes into a new shared object instead of over the old one, so whoever still holds
// the previous pointer keeps an unchanged outline.
void storeShapeCache(CachedShapePath& cache, std::string_view key, float width, float height, std::int32_t count,
                     const std::array<float, 4>& parameters, gfx::Path outline) {
  cache.key = std::string(key);
  cache.size = {width, height};
  cache.count = count;
  cache.parameters = parameters;
  cache.path.reset();
  cache.path = std::make_shared<const gfx::Path>(std::move(outline));
}

}  // namespace qor::designblocks
