// Paths as Clipper's integer polygons and back, for the area operations
// of this folder (ops.h, region_offset.h): coordinates in units of 1/1024,
// curves flattened within a tolerance.
#pragma once

#include <clipper.hpp>

#include <cmath>
#include <optional>

#include "engine/gfx/core/path.h"
#include "engine/gfx/pathops/ops.h"

namespace qor::gfx::clipper_paths {

// Clipper's units per path unit.
inline constexpr double kScale = 1024.0;
inline constexpr float kTolerance = kFlatteningTolerance;

// kTolerance at `resScale` (kTolerance for a scale that is not above 0).
float toleranceFor(float resScale);

// `v` rounded to the nearest integer, halves away from zero, as
// std::llround rounds it (by it beyond 2^52 and for what is not a number),
// without the call for the millions of points of a page's outlines.
inline ClipperLib::cInt rounded(double v) {
  if (!(std::abs(v) < 0x1p52)) return ClipperLib::cInt(std::llround(v));
  // The whole part and a step from the fraction, in whole numbers: as
  // roundHalfAway gives it, less its way back to a double and the sign of
  // its zero.
  const auto whole = static_cast<long long>(v);
  const double fraction = v - double(whole);
  return ClipperLib::cInt(whole + (fraction >= 0.5) - (fraction <= -0.5));
}

// The point in Clipper's units; false beyond 1e12 in either axis. (Inline:
// the flattening of a page's outlines takes it for each of their points.)
inline bool toInt(glm::vec2 p, ClipperLib::IntPoint& out) {
  constexpr double kMaxCoordinate = 1e12;
  if (!(std::abs(p.x) <= kMaxCoordinate) || !(std::abs(p.y) <= kMaxCoordinate)) return false;
  out = ClipperLib::IntPoint(rounded(double(p.x) * kScale), rounded(double(p.y) * kScale));
  return true;
}

// The contours of a path as Clipper polygons (every contour closed, those
// of fewer than three points left out); nothing for a point that is not
// finite or out of range.
std::optional<ClipperLib::Paths> toClipper(const Path& path, float tolerance);

// Closed line contours of the polygons (those of fewer than three points
// left out), with the winding fill rule.
Path fromClipper(const ClipperLib::Paths& paths);

// The ring as a closed line contour added to `out` as fromClipper adds it
// (nothing for one of fewer than three points).
void appendRing(Path& out, const ClipperLib::Path& ring);

ClipperLib::PolyFillType fillOf(const Path& p);

// One Clipper operation; an empty path for empty inputs, nothing where
// Clipper fails.
std::optional<Path> run(const ClipperLib::Paths& subject, ClipperLib::PolyFillType subjectFill,
                        const ClipperLib::Paths* clip, ClipperLib::PolyFillType clipFill, ClipperLib::ClipType type);

}  // namespace qor::gfx::clipper_paths
