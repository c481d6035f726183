// The outline an Inner or Outer dashed stroke runs along: its shape's
// outline moved half the stroke's width in or out, on which the dashes are
// drawn at the stroke's own width, so that they cover the band between the
// outline and the moved one without a clip.
#pragma once

#include "engine/gfx/core/path.h"
#include "engine/types/appearance.h"

namespace qor::compute {

// Whether `stroke` along `path` is put down as dashes along the moved
// outline: an Inner or Outer stroke with a dash list of a length above 0,
// all four of its caps alike, along a path of closed contours only.
bool usesOffsetDashing(const gfx::Path& path, const types::Stroke& stroke);

// `outline` grown (Outer) or shrunk (Inner) by half the stroke's width,
// its joins round where the stroke's corners are; each of its contours
// starts at the point nearest the start of the outline's contour nearest
// it and runs the same way round as that one, so that the dashes start
// where the outline starts. Curves and round corners are flattened for
// `resScale` device pixels to the unit.
gfx::Path offsetOutline(const gfx::Path& outline, const types::Stroke& stroke, float resScale);

}  // namespace qor::compute
