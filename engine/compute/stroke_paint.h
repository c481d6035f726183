// The paint that strokes a block's outline, shared by the drawing of the
// stroke (raster, PDF and SVG alike) and by the hit region built from it, so
// that a stroke is hit where it is drawn: its width (twice as wide for an
// Inner or Outer stroke, of which the outline cuts half away), corner
// joins, caps and dashes.
#pragma once

#include <optional>
#include <vector>

#include "engine/compute/stroke_ends.h"
#include "engine/gfx/canvas/canvas.h"
#include "engine/gfx/core/paint.h"
#include "engine/gfx/core/path.h"
#include "engine/types/appearance.h"

namespace qor::compute {

// Whether `path` has a closed contour: only then has the outline an inside
// for an Inner or Outer stroke to keep to; an open one is stroked on its
// centre.
bool hasClosedContour(const gfx::Path& path);

// The stroke's dash list: its own, else its style's at its width; a list of
// an odd count is taken twice ([4] dashes as [4, 4]). Empty for none.
std::vector<float> dashIntervals(const types::Stroke& stroke);

// The caps a stroke's ends take (stroke_ends.h). Where the dash list has
// an on length of 0 (as Dotted's has), a Butt dash cap is Round, so that
// the dashes of no length are drawn as dots.
StrokeEnds strokeEnds(const types::Stroke& stroke);

// `paint` (its colour, shader or colour lookup kept) made to stroke
// `stroke` along an outline, closed or not: antialiased, the stroke's width
// (doubled for an Inner or Outer stroke of a closed outline), its join, its
// dash pattern, and the cap of its dashes (of its start where it has no
// dashes). A miter limit below 0 keeps the paint's own.
gfx::Paint makeStrokePaint(gfx::Paint paint, const types::Stroke& stroke, bool closedOutline,
                           float miterLimit = -1.0f);

// How a stroke is put down along `outline`: where every end it has takes
// one cap, `paint` (makeStrokePaint's) strokes the outline, or when dashed
// `dashes`, the dashes drawn out (the paint then has no path effect, so
// that every format strokes the same dashes); where its ends take caps of
// more than one kind (an open outline's start and end, or its dashes' two
// ends, capped unlike each other), for square dots (a stroker stands a dash
// of no length along no direction), and where a dash turns a corner less
// than half the width from an end, `paint` fills `area`: the outline
// dashed, stroked with butt ends and each end given its own cap.
// `resScale` is how many device pixels a unit of the outline spans (the
// area's precision). Nothing in `area` and a hairline paint where the
// stroke covers no area (a width that is not above 0 or not finite).
struct StrokeDrawing {
  gfx::Paint paint;
  std::optional<gfx::Path> area;
  std::optional<gfx::Path> dashes;
};
StrokeDrawing strokeDrawing(gfx::Paint paint, const types::Stroke& stroke, const gfx::Path& outline, float resScale,
                            float miterLimit = -1.0f);

// Strokes `outline` on `canvas` with `paint`'s colour or shader, as
// strokeDrawing puts it down. An Inner or Outer stroke covers both sides of
// the outline at its doubled width; the caller clips away the other side.
void drawStroke(gfx::Canvas& canvas, const gfx::Path& outline, const types::Stroke& stroke, gfx::Paint paint);

// The area the stroke covers along `outline` as strokeDrawing puts it down
// (with `miterLimit`), as a fill; an Inner or Outer stroke of a closed
// outline covers its doubled width on both sides, of which the caller keeps
// one. A pattern that would give more than `maxDashes` dashes along the
// outline covers it undashed. Nothing where the stroke covers no area.
std::optional<gfx::Path> strokeFillPath(const types::Stroke& stroke, const gfx::Path& outline, float miterLimit,
                                        double maxDashes);

}  // namespace qor::compute
