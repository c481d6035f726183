// Corner rounding of outlines: the rounding of shapes with a corner radius,
// and the older rounding that documents from before it keep.
#pragma once

#include "engine/gfx/core/path.h"

namespace qor::gfx {

// Rounds the corners of an outline with radius `radius`. A polygon (one
// contour of straight lines, closed): a vertex whose turn exceeds about 41
// degrees (cosine below 0.75), or that has a degenerate edge, is cut back
// along both edges by min(radius, half the edge) and joined by a cubic that
// follows a circular arc; trims that would overlap on an edge are scaled to
// 98 % of it. Shallow turns stay sharp. All arithmetic in single precision.
// Every other outline (curves, several or open contours) is rounded by
// `roundCurvedCorners`.
//
// A radius that is not above 0.001 or not finite, and a polygon with fewer
// than three distinct points, come back as an unchanged copy. The fill rule
// is kept.
Path roundCorners(const Path& path, float radius);

// The older rounding: every line segment is shortened by the radius at both
// ends (by half its length when it is shorter than twice the radius) and
// consecutive segments are joined by a quadratic curve through the vertex as
// control point; curves pass unchanged. A radius that is not above 0 or not
// finite gives an unchanged copy.
Path roundCornersLegacy(const Path& path, float radius);

}  // namespace qor::gfx
