/*
 * Supplies the path offsetting and corner rounding used for cutouts as two callbacks, each
 * returning false when it has no usable result.
 */
#include "engine/designblocks/blocks/shapes/cutout_path_operations.h"

#include <cmath>
#include <utility>

#include "engine/designblocks/blocks/shapes/cutout_paths.h"
#include "engine/gfx/pathops/corner_effect.h"
#include "engine/gfx/pathops/ops.h"

namespace qor::designblocks {

CutoutPathOperations makeCutoutPathOperations() {
  CutoutPathOperations ops;
  ops.offsetPath = [](const gfx::Path& input, float distance, gfx::Path& output) {
    if (!std::isfinite(distance)) return false;
    output = gfx::offsetPath(input, false, distance);
    // An offset that could not be computed comes back empty.
    return distance == 0.0f || input.isEmpty() || !output.isEmpty();
  };
  ops.roundCorners = [](gfx::Path& path, float radius) {
    const auto effect = gfx::CornerPathEffect::make(radius);
    if (!effect) return false;
    auto rounded = effect->filterPath(path, 1.0f);
    if (!rounded) return false;
    // Assigned only once both steps have succeeded, so a refused radius leaves the path as it was.
    path = std::move(*rounded);
    return true;
  };
  return ops;
}

}  // namespace qor::designblocks
