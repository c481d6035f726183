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

// The walk of flattenPath, each contour's points handed to `sink` as they
// are made, for a caller that keeps them in a form of its own (Clipper's
// integer rings, without a polyline of each contour): `sink.begin()` starts
// a contour, `sink.add(p)` adds a point, `sink.dropLast()` takes back the
// last one (a closed contour's repeated start) and `sink.end(closed)` ends
// the contour. A contour of non-finite points is begun and ended too, its
// points handed on; flattenPath drops it.
template <typename Sink>
void flattenContours(const Path& path, float tolerance, Sink& sink);

// The signed area of the closed polyline (positive for clockwise contours
// on screen, where y grows downwards).
double signedArea(const Polyline& polyline);

}  // namespace qor::gfx

#include "engine/gfx/core/path_flatten_walk.h"
