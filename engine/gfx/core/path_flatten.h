// Flattening of paths into polylines, the form that area, containment,
// measuring and the path booleans work on.
#pragma once

#include <vector>

#include "engine/gfx/core/path.h"

namespace qor::gfx {

// One contour as straight lines. A closed polyline does not repeat its
// first point at the end.
struct Polyline {
  std::vector<glm::vec2> points;
  bool closed = false;
};

// Each curve becomes enough line segments that no point of the curve lies
// further than `tolerance` (path units, > 0) from them; a curve is split
// into at most 4096 segments. Contours with non-finite points are dropped.
// Lone moves give single-point polylines.
std::vector<Polyline> flattenPath(const Path& path, float tolerance);

// The signed area of the closed polyline (positive for clockwise contours
// on screen, where y grows downwards).
double signedArea(const Polyline& polyline);

}  // namespace qor::gfx
