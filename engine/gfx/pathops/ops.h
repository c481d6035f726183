// Boolean operations on the areas of paths, simplification and offsets,
// computed on flattened contours (curves become fine polylines).
#pragma once

#include <optional>
#include <span>

#include "engine/gfx/core/path.h"
#include "engine/gfx/core/stroke_style.h"

namespace qor::gfx {

enum class PathOp : std::uint8_t {
  Difference,         // one minus two
  Intersect,          // one and two
  Union,              // one or two
  Xor,                // one or two, not both
  ReverseDifference,  // two minus one
};

// How far from its curves, in path units, a path's flattened contours lie
// at a resolution scale of 1.
inline constexpr float kFlatteningTolerance = 0.05f;

// Each input's area follows its own fill rule. The result is made of
// closed, non-overlapping line contours (holes run opposite to their outer
// contour) with the winding fill rule. Curves are flattened to within
// kFlatteningTolerance / `resScale` units. Nothing when an input has a point that is not
// finite or lies beyond 1e12 in either axis.
std::optional<Path> pathOp(const Path& one, const Path& two, PathOp op, float resScale = 1.0f);

// The same area without self-overlaps, in the result form above.
std::optional<Path> simplifyPath(const Path& path, float resScale = 1.0f);

// The union of the areas of `paths`, each following its own fill rule, in
// the result form above: one pass over all of them, where uniting them one
// by one passes over the growing result again for each.
std::optional<Path> unionOf(std::span<const Path> paths, float resScale = 1.0f);

// The area a stroke of `style` covers, as a fill in the result form above.
// Open contours get the style's caps; a contour of zero length gets a dot
// for round and square caps. A width that is not above 0 (hairlines) or not
// finite gives nothing.
std::optional<Path> strokeToFill(const Path& path, const StrokeStyle& style, float resScale = 1.0f);

// The outline of a stroke of width |width| along `path`: round caps and
// joins when `roundJoins`, else butt caps and miter joins. An empty path
// when it cannot be computed.
Path strokeOutline(const Path& path, bool roundJoins, float width);

// `path` grown (distance above 0 or not a number) or shrunk (below 0) by
// half of |distance|: the union with, or the difference from, its stroke
// outline, simplified. Distance 0 returns the path unchanged, fill rule
// included. An empty path when it cannot be computed. Curves and round
// joins are flattened for `resScale` device pixels to the unit.
Path offsetPath(const Path& path, bool roundJoins, float distance, float resScale = 1.0f);

}  // namespace qor::gfx
