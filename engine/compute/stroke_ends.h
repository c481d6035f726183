// The caps of a stroke's ends, and the area of a stroke whose ends take
// caps of more than one kind, which one stroke paint cannot give.
#pragma once

#include <optional>

#include "engine/gfx/core/path.h"
#include "engine/gfx/core/stroke_style.h"

namespace qor::compute {

// The caps a stroke's ends take: the start and end of an open contour, and
// the two ends of each dash (its other ends).
struct StrokeEnds {
  gfx::StrokeCap start = gfx::StrokeCap::Butt;
  gfx::StrokeCap end = gfx::StrokeCap::Butt;
  gfx::StrokeCap dashStart = gfx::StrokeCap::Butt;
  gfx::StrokeCap dashEnd = gfx::StrokeCap::Butt;
};

// The area `pieces` (the outline dashed, or the outline itself) covers
// stroked with `style` (its cap unused) along `outline`: each piece
// stroked with butt ends, each end of an open piece then given its cap: the
// start or end cap where the piece starts or ends where an open contour of
// the outline does (within 0.001), a dash cap elsewhere. A round cap is a
// half disc of the stroke's width and a square one a half square, standing
// out along the piece's direction at that end; a piece of no length and no
// direction is a dot, a full disc or square for two like caps. Nothing
// where the stroke covers no area (a width that is not above 0 or not
// finite). Curves are flattened to within 0.05 / `resScale` units.
std::optional<gfx::Path> cappedStrokeArea(const gfx::Path& pieces, const gfx::Path& outline, const StrokeEnds& ends,
                                          const gfx::StrokeStyle& style, float resScale);

}  // namespace qor::compute
