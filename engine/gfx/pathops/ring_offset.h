// The offset of region_offset.h on Clipper's polygons, for the operations
// of this folder that work on them (strip_union.h).
#pragma once

#include <clipper.hpp>

#include <optional>

namespace qor::gfx {

// The area of `simple` (contours that do not overlap, outer ones in
// Clipper's positive orientation, holes in the other) grown by `delta`
// Clipper units (shrunk where it is negative; not 0), its joins mitred
// (bevelled beyond the miter limit of 4) or rounded within `tolerance`;
// Clipper's result polygons, nothing where Clipper fails.
std::optional<ClipperLib::Paths> offsetRings(const ClipperLib::Paths& simple, bool roundJoins, double delta,
                                             double tolerance);

}  // namespace qor::gfx
