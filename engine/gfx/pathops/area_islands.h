// Many areas as pieces that do not overlap, and their union a few
// neighbours at a time, for the unions of many areas of this folder
// (strip_union.h, grown_union.h): a piece is an outer contour with the
// holes right inside it, so that pieces can be taken one by one, and a
// union takes only the pieces whose extents meet.
#pragma once

#include <clipper.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "engine/gfx/core/path.h"

namespace qor::gfx::area_islands {

struct Extent {
  ClipperLib::cInt left = 0, top = 0, right = 0, bottom = 0;
};

Extent extentOf(const ClipperLib::Path& ring);

// An outer contour of an area (Clipper's positive orientation) with the
// holes right inside it (the other orientation): every point of it winds
// once, and pieces together wind as often as they overlap. Its extent is
// its outer contour's.
struct Piece {
  ClipperLib::Paths rings;
  Extent extent;
};

// Each area (its curves flattened within `tolerance`) as pieces: the
// contours of an area whose extents meet are united by its fill rule, a
// few at a time (a contour changes the winding only within its extent, so
// that the area is the union of these parts; one union of a text's glyphs
// crossed each edge with those of its whole line). `points`: how many
// points the pieces have. Nothing for a point that is not finite or lies
// out of range, or where Clipper fails.
std::optional<std::vector<Piece>> piecesOf(std::span<const Path> areas, float tolerance, std::size_t& points);

// The pieces whose extents touch one another, as groups (indices into
// `pieces`): a piece whose extent meets no other one's is a group of its
// own, which needs no union.
std::vector<std::vector<std::size_t>> touchingGroups(const std::vector<Piece>& pieces);

// The union of the pieces, as contours that do not overlap (outer ones in
// Clipper's positive orientation, holes in the other): a piece that
// touches no other one is its own union; those that do are united a few
// neighbours (by their tops) at a time and then in pairs. Nothing where
// Clipper fails.
std::optional<ClipperLib::Paths> unitedPieces(std::vector<Piece> pieces);

}  // namespace qor::gfx::area_islands
