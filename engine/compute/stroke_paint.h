// The paint that strokes a block's outline, shared by the drawing of the
// stroke and by the hit region built from it, so that a stroke is hit where
// it is drawn: its width (twice as wide for an Inner or Outer stroke, of
// which the outline cuts half away), corner joins, caps and dashes.
#pragma once

#include <optional>

#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/types/appearance.h"

namespace qor::compute {

// Whether `path` has a closed contour: only then has the outline an inside
// for an Inner or Outer stroke to keep to; an open one is stroked on its
// centre.
bool hasClosedContour(const gfx::Path& path);

// `paint` (its colour, shader or colour lookup kept) made to stroke
// `stroke` along an outline, closed or not: antialiased, the stroke's width
// (doubled for an Inner or Outer stroke of a closed outline), its join and
// cap, and its dash pattern (its own, else its style's). A miter limit
// below 0 keeps the paint's own.
gfx::Paint makeStrokePaint(gfx::Paint paint, const types::Stroke& stroke, bool closedOutline,
                           float miterLimit = -1.0f);

// The area the paint of `stroke` (makeStrokePaint, with `miterLimit`)
// covers along `outline`, as a fill: the outline dashed, then stroked; an
// Inner or Outer stroke of a closed outline covers its doubled width on
// both sides, of which the caller keeps one. A pattern that would give more
// than `maxDashes` dashes along the outline covers it undashed. Nothing
// where the stroke covers no area (a width that is not above 0 or not
// finite).
std::optional<gfx::Path> strokeFillPath(const types::Stroke& stroke, const gfx::Path& outline, float miterLimit,
                                        double maxDashes);

}  // namespace qor::compute
