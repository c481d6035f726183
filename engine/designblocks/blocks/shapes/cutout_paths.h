// The cut line of a cutout block, kept in CachedPaths next to the props and
// rebuilt only when the path data, offset, smoothing or frame size change:
// parsing, fitting, offsetting and smoothing are too slow for every draw
// and hit test.
#pragma once

#include <functional>
#include <string>

#include "engine/entities/entities_service.h"
#include "engine/gfx/core/path.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/types/component_values.h"

namespace qor::designblocks {

// The props of a cutout block: SVG path data in any coordinate box, the
// distance by which the cut line moves outwards (negative: inwards), the
// kind of line and the radius with which its corners are rounded.
struct Cutout : BaseDesignBlockProps {
  std::string path;
  float offset = 0.0f;
  types::CutoutType type = types::CutoutType::Solid;
  float smoothing = 0.0f;
  bool operator==(const Cutout&) const = default;
};

// The cut paths with the inputs they were built from (the first five
// members are the cache key).
struct CachedPaths {
  float offset = 0.0f;
  float smoothing = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  std::string path;
  gfx::Path outline;  // the parsed path fitted to the frame
  gfx::Path cutPath;  // the outline offset and smoothed: the line to draw
  bool operator==(const CachedPaths&) const = default;
};

// The path operations that the cut line needs: growing (positive distance)
// or shrinking an outline by half the distance, and rounding corners with a
// radius. Each returns false when it cannot; a missing one cannot.
struct CutoutPathOperations {
  std::function<bool(const gfx::Path& input, float distance, gfx::Path& output)> offsetPath;
  std::function<bool(gfx::Path& path, float radius)> roundCorners;
};

// The parsed path data fitted to (0, 0)-(width, height), even-odd filled.
// Unparsable data gives the empty path; an axis along which the data has no
// extent is moved to 0 without scaling; a frame size that is not finite
// gives the empty path.
gfx::Path fitCutoutOutline(const std::string& pathData, float width, float height);

// The block's cache, rebuilt (raising the CachedPaths update) when its key
// differs from the block's Cutout and frame size; a cut line that needs an
// offset or smoothing that `operations` cannot make is empty. The block must
// carry Cutout, DesignBlockFrame and CachedPaths.
CachedPaths& getCutoutPaths(entities::SceneEntitiesService& entities, ecs::Entity block,
                            const CutoutPathOperations& operations);

}  // namespace qor::designblocks
