// Corner rounding of outlines that are not a single closed polygon: curves,
// several contours, open contours. `roundCorners` hands such outlines here.
#pragma once

#include "engine/gfx/core/path.h"

namespace qor::gfx {

// The outline broken into line and cubic segments per contour (quadratic
// curves become cubics of the same shape, conic arcs cubics within a
// tolerance of 0.25), gentle kinks between two curves smoothed, and every
// sharp joint (cosine of the turn below 0.75) cut back along both segments
// by arc length (min(radius, half the segment), the two cuts of a segment
// together at most 98 % of it) and bridged by a cubic that follows a
// circular arc. Open contours keep their free ends; contours of a lone move
// are dropped. The result has only move, line, cubic and close verbs and
// the source's fill rule. `radius` must be finite and above 0.001.
Path roundCurvedCorners(const Path& path, float radius);

}  // namespace qor::gfx
