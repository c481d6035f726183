// The picture of a linear gradient that runs along a pixel axis. Its colour
// changes only along that axis, so one row (or column) of pixels, stretched
// across, shows all of it: a picture of a few hundred pixels where one of
// the whole area it covers holds tens of thousands, each to be compressed
// and stored.
#pragma once

#include <memory>
#include <optional>

#include "engine/gfx/gfx_fwd.h"
#include "engine/gfx/matrix.h"

namespace qor::gfx {

struct GradientStrip {
  // One row or one column of premultiplied pixels; each pixel is one of
  // the picture's pixels, its centre on theirs.
  std::shared_ptr<const Image> image;
  // From the image's pixels to the area's units: the image's rectangle
  // covers the area.
  Matrix toArea;
};

// The strip of `paint`'s linear gradient over `area` (in the paint's units)
// for a picture whose pixels `areaToPixels` maps the area to. Nothing for a
// paint without a linear gradient or with a blender or image filter, for a
// gradient that does not run along the pixels' x or y axis (a strip drawn
// turned is sampled in steps by viewers that draw turned pictures without
// interpolation), for a strip longer than Surface::kMaxSide, and when
// memory runs out.
std::optional<GradientStrip> makeGradientStrip(const Paint& paint, const Rect& area, const Matrix& areaToPixels);

}  // namespace qor::gfx
