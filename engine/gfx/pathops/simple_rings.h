// Contours that are already what Clipper's union makes of them: none
// crosses or touches itself or another, and they nest as their fill rule
// fills them (each one a border between what is filled and what is not),
// as the contours of most glyphs do. Taken as they are, oriented as the
// union orients them, they spare a union for each glyph (more than half of
// the time of a page of text's underlayer).
#pragma once

#include <clipper.hpp>

#include <cstddef>
#include <span>
#include <vector>

#include "engine/gfx/pathops/area_islands.h"

namespace qor::gfx::simple_rings {

// At most this many points a group is looked at (its segments are met
// pair by pair); larger ones are united.
inline constexpr std::size_t kMaxPoints = 256;
inline constexpr std::size_t kMaxRings = 8;

// Adds to `pieces` the pieces of the contours `group` (indices into
// `contours`) where they are simple as above by `fill` (non-zero or
// even-odd), outer contours in Clipper's positive orientation and holes in
// the other, and tells whether it did; adds nothing where they are not,
// are too many to look at, or lie beyond 2^30 units. The pieces take the
// group's contours (moved out of `contours`). `extents` holds each
// contour's extent (area_islands::extentOf), indexed as `contours`: the
// pieces take theirs from it. (Added in place, each piece's rings in room
// made for them: a vector of each glyph's pieces, and rings added one by
// one, took allocations of their own for every glyph of a page.)
bool addPiecesIfSimple(ClipperLib::Paths& contours, std::span<const area_islands::Extent> extents,
                       std::span<const std::size_t> group, ClipperLib::PolyFillType fill,
                       std::vector<area_islands::Piece>& pieces);

}  // namespace qor::gfx::simple_rings
