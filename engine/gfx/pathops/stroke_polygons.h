// The area a stroke covers as polygons: one for each segment of the
// flattened path, each join and each cap, in double precision. Their union
// is the stroke's area; filled together by the non-zero rule once wound
// alike, they cover it without a boolean operation (which is how a stroke
// far too wide to hand the rasteriser is drawn).
#pragma once

#include <functional>
#include <span>

#include <glm/vec2.hpp>

#include "engine/gfx/core/path.h"
#include "engine/gfx/core/stroke_style.h"

namespace qor::gfx {

// Calls `emit` with each polygon of the stroke of `style` along `path`,
// curves flattened to within `tolerance`, and whether it stands for a
// circle (a round join or cap, or the dot of a contour of zero length).
// Open contours get the style's caps; a contour of zero length gets a dot
// for round and square caps; lone moves give nothing. The polygons are
// wound either way. Nothing for a width that is not above 0 or not finite.
void forEachStrokePolygon(const Path& path, const StrokeStyle& style, float tolerance,
                          const std::function<void(std::span<const glm::dvec2> polygon, bool circle)>& emit);

// The stroke's area as one path of those polygons wound alike, filled by
// the non-zero rule: their union without a boolean operation.
Path strokePolygonArea(const Path& path, const StrokeStyle& style, float tolerance);

}  // namespace qor::gfx
