// Outlines of the ellipse, line, polygon, star and vector path shapes, in the
// owner's box from (0, 0) to (width, height), y pointing down.
#pragma once

#include <cstdint>
#include <array>
#include <string_view>

#include "engine/designblocks/blocks/shapes/polygon_shape_block.h"
#include "engine/designblocks/blocks/shapes/star_shape_block.h"
#include "engine/gfx/core/path.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/shape_props.h"

namespace qor::designblocks {

// The oval inscribed in (0, 0, w, h), clockwise from the right-middle point.
gfx::Path makeEllipseOutline(float width, float height);
// The open segment from (0, h/2) to (w, h/2).
gfx::Path makeLineOutline(float width, float height);

// Regular polygon of `sides` vertices on the ellipse inscribed in w × h, the
// first π/n past the bottom. The count is clamped to the shapes' range.
gfx::Path makePolygonPath(std::int32_t sides, float width, float height);
// Star of `points` outer vertices on the radii (rx, ry) around (cx, cy) and
// as many inner vertices at `innerRatio` times those radii; angle 0 points
// down. The count is clamped to the shapes' range.
gfx::Path makeStarPath(std::int32_t points, float innerRatio, float rx, float ry, float cx, float cy);

// The outlines as the shape blocks build them, corner rounding included.
gfx::Path buildPolygonOutline(const PolygonShape& props, bool legacyRounding, float width, float height);
gfx::Path buildStarOutline(const StarShape& props, float width, float height);

// The vector path's outline for a frame of w × h: the path data scaled by
// (w / width, h / height), with its fill rule and corner rounding. Path data
// that does not parse gives an empty outline; a box side that is zero or not
// finite leaves that axis unscaled.
gfx::Path buildVectorPathOutline(const VectorPath& props, bool legacyRounding, float width, float height);

}  // namespace qor::designblocks

namespace qor::designblocks {

// Whether `cache` holds the outline built from these inputs: same key and
// size, count and first `usedParameters` parameters (exact comparison, so a
// NaN never matches).
bool shapeCacheMatches(const CachedShapePath& cache, std::string_view key, float width, float height,
                       std::int32_t count, const std::array<float, 4>& parameters, int usedParameters);
// Writes the inputs and a new shared copy of `outline` into the cache.
void storeShapeCache(CachedShapePath& cache, std::string_view key, float width, float height, std::int32_t count,
                     const std::array<float, 4>& parameters, gfx::Path outline);

}  // namespace qor::designblocks
