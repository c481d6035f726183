// The offset of region_offset.h on Clipper's polygons, for the operations
// of this folder that work on them (strip_union.h, grown_union.h).
#pragma once

#include <clipper.hpp>

#include <optional>

#include "engine/gfx/core/path.h"

namespace qor::gfx {

// The area of `simple` (contours that do not overlap, outer ones in
// Clipper's positive orientation, holes in the other) grown by `delta`
// Clipper units (shrunk where it is negative; not 0), its joins mitred
// (bevelled beyond the miter limit of 4) or rounded within `tolerance`;
// Clipper's result polygons, nothing where Clipper fails.
std::optional<ClipperLib::Paths> offsetRings(const ClipperLib::Paths& simple, bool roundJoins, double delta,
                                             double tolerance);

// The contours of `simple` each moved out by `delta` (in where it is
// negative) with mitred joins, before the union that offsetRings takes of
// them: they may cross themselves and one another. Grown (delta above 0),
// the points that they wind around (by the nonzero rule) are the grown
// area. Where a vertex's moved edges
// cross beyond one of them, the vertex itself is kept between them; the
// loop that makes winds the way its contour does, so that no point winds
// against the contours.
ClipperLib::Paths mitredRings(const ClipperLib::Paths& simple, double delta);

// fromClipper(mitredRings(simple, delta)), each ring added to the outline
// as it is moved.
Path mitredOutline(const ClipperLib::Paths& simple, double delta);

}  // namespace qor::gfx
