// Bounds on what a Lottie shape costs the animation library to draw: the
// length of its outlines, the points it builds them from and how far a
// transform magnifies them, each taken at its largest over the keyframes.
#pragma once

#include "engine/gfx/lottie/property_ranges.h"

namespace qor::gfx::lottie_content {

// The longest outline a path property takes: its still value or that of a
// keyframe's start or end, times how far its easing runs past them (a path
// between two others is no longer than the two together, weighted by how
// far it lies from each).
double pathLength(const Json* property);

// More than the length of a shape's outline at any time: rectangles and
// ellipses by their largest size, stars by their points and radii, paths by
// their control polygons.
double outlineLength(const Json& shape);

// At least how much a transform ("ks" of a layer, "tr" of a group) may
// magnify what it holds: its largest scale (never counted below 1) and its
// skew, which stretches by up to 1 + |tan| of its angle (without bound
// where the angle runs through a right angle).
double transformScale(const Json* transform);

// The longest list of vertices among a path property's still value and
// its keyframes' start and end values.
double pathVertices(const Json* property);

// The points (vertices) of a shape's outline as the library builds it:
// a path's vertices, a rectangle's corners (twice when rounded), an
// ellipse's four quarters, a star's points and inner points or a polygon's
// corners, as many as its count reaches.
double outlinePoints(const Json& shape);

}  // namespace qor::gfx::lottie_content
