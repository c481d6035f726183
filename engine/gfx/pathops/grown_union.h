// The union of many areas grown by a distance with mitred joins, as
// outlines that may overlap: each piece of the areas (strip_union.h's
// pieces; the contours of a glyph) grown on its own, after the pieces
// whose extents meet are united, and the rest of the union left to the
// nonzero rule of the fill that draws it. Uniting the grown outlines,
// whose neighbours do overlap, took most of the time of a page of text
// (each union crossing every edge with those of its line); the points
// that the outlines wind around are the area that offsetUnion gives.
#pragma once

#include <optional>
#include <span>

#include "engine/gfx/core/path.h"

namespace qor::gfx {

// The union of `areas` (each following its own fill rule, curves
// flattened within kFlatteningTolerance / `resScale`) grown by half of
// `distance` (above 0 and finite), its joins mitred as offsetUnion's
// (strip_union.h): closed line contours by the nonzero rule, which may
// cross themselves and one another, and where they do wind the same way.
// Nothing where an area has a point that is not finite or lies beyond
// 1e12, or for a distance that is not above 0 and finite.
std::optional<Path> grownUnion(std::span<const Path> areas, float resScale, float distance);

}  // namespace qor::gfx
