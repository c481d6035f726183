/*
 * Turns a block's SVG path data into an outline fitted to the frame and a cut line derived from
 * it, and keeps both in the block's CachedPaths. getCutoutPaths returns the cache while the stored
 * inputs equal the current ones. Otherwise it fits the outline, offsets it, rounds its corners and
 * stores paths and inputs in one patch.
 */
#include "engine/designblocks/blocks/shapes/cutout_paths.h"

#include <cmath>
#include <utility>

#include <glm/mat3x3.hpp>

#include "engine/gfx/svg/path.h"
#include "engine/model/designblocks/block_frame.h"

namespace qor::designblocks {

namespace {

// The cut line from the fitted outline; empty when an operation it needs
// is not available or fails.
gfx::Path makeCutPath(const CutoutPathOperations& operations, const gfx::Path& outline, float offset,
                      float smoothing) {
  gfx::Path cut = outline;
  // offsetPath moves the edge by half the distance it is given, so an offset of 3 is passed as 6.
  const float distance = 2.0f * offset;
  if (distance != 0.0f) {
    gfx::Path grown;
    if (!operations.offsetPath || !operations.offsetPath(outline, distance, grown)) return gfx::Path{};
    cut = std::move(grown);
  }
  // Zero, negative or non-finite smoothing leaves the corners as they are; it does not empty the
  // cut line.
  if (smoothing > 0.0f && std::isfinite(smoothing)) {
    if (!operations.roundCorners || !operations.roundCorners(cut, smoothing)) return gfx::Path{};
  }
  return cut;
}

}  // namespace

gfx::Path fitCutoutOutline(const std::string& pathData, float width, float height) {
  if (!std::isfinite(width) || !std::isfinite(height)) return gfx::Path{};
  auto parsed = gfx::parseSvgPathData(pathData);
  if (!parsed) return gfx::Path{};
  gfx::Path path = std::move(*parsed);
  path.setFillRule(gfx::FillRule::EvenOdd);
  if (path.isEmpty()) return path;
  const gfx::Rect bounds = path.bounds();
  const float extentX = bounds.right - bounds.left;
  const float extentY = bounds.bottom - bounds.top;
  // Data spanning x 10 to 30 in a frame 100 wide gives a scale of 100 / 20 = 5 and, below, a
  // translation of -50, so 10 lands on 0 and 30 on 100.
  const float scaleX = extentX > 0.0f ? width / extentX : 1.0f;
  const float scaleY = extentY > 0.0f ? height / extentY : 1.0f;
  // Translate by (-left, -top), then scale.
  glm::mat3 m(1.0f);
  m[0][0] = scaleX;
  m[1][1] = scaleY;
  // glm stores columns first, so m[2] is the translation. It applies after the scale and must
  // therefore be scaled itself.
  m[2][0] = -bounds.left * scaleX;
  m[2][1] = -bounds.top * scaleY;
  path.transform(m);
  return path;
}

CachedPaths& getCutoutPaths(entities::SceneEntitiesService& entities, ecs::Entity block,
                            const CutoutPathOperations& operations) {
  auto& registry = entities.registry;
  const Cutout& cutout = registry.get<Cutout>(block);
  const DesignBlockFrame& frame = registry.get<DesignBlockFrame>(block);
  CachedPaths& cache = registry.get<CachedPaths>(block);
  const float width = frame.dimensions.x;
  const float height = frame.dimensions.y;
  if (cache.offset == cutout.offset && cache.smoothing == cutout.smoothing && cache.width == width &&
      cache.height == height && cache.path == cutout.path) {
    return cache;
  }
  gfx::Path outline = fitCutoutOutline(cutout.path, width, height);
  // An empty result is stored under its key like any other, so a failed operation is not tried
  // again until an input changes.
  gfx::Path cutPath = makeCutPath(operations, outline, cutout.offset, cutout.smoothing);
  const float offset = cutout.offset;
  const float smoothing = cutout.smoothing;
  std::string path = cutout.path;
  return registry.patch<CachedPaths>(block, [&](CachedPaths& k) {
    k.offset = offset;
    k.smoothing = smoothing;
    k.width = width;
    k.height = height;
    k.path = std::move(path);
    k.outline = std::move(outline);
    k.cutPath = std::move(cutPath);
  });
}

}  // namespace qor::designblocks
