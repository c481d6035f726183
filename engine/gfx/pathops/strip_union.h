// The union of many areas grown or shrunk by a distance, as offsetRegion
// (region_offset.h) grows or shrinks their union, worked out in vertical
// strips: each strip unites and moves out only the contours that reach
// within the offset's reach of it (a miter's length) and keeps its own
// part of the result, so that a page of thousands of shapes or glyphs
// costs in proportion to what it holds, where one pass over all of their
// edges at once took the square of it (every edge of a scanline walked at
// each of the others' vertices).
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "engine/gfx/core/path.h"

namespace qor::gfx {

// The union of `areas` (each following its own fill rule, curves
// flattened within kFlatteningTolerance / `resScale`) grown (distance
// above 0) or shrunk (below 0) by half of |distance|, its joins round
// where `roundJoins`, else mitred; distance 0 (or not a number) gives the
// union alone. In the result form of ops.h, but for the strips' borders,
// where a contour that crosses one is cut into the parts on either side
// (their union is the area; they do not overlap). Nothing where an area
// has a point that is not finite or lies beyond 1e12. `pointsPerStrip`:
// about how many of the flattened contours' points a strip holds; fewer
// in all are worked out in one piece.
inline constexpr std::size_t kPointsPerStrip = 32768;
std::optional<Path> offsetUnion(std::span<const Path> areas, float resScale, bool roundJoins, float distance,
                                std::size_t pointsPerStrip = kPointsPerStrip);

}  // namespace qor::gfx
