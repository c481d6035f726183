// The picture of a linear gradient. Its colour changes only along its
// axis, so one row (or column) of pixels along it, stretched across and
// turned with it, shows all of it: a picture of a few hundred pixels where
// one of the whole area it covers holds tens of thousands, each to be
// compressed and stored.
#pragma once

#include <memory>
#include <optional>

#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/core/matrix.h"

namespace qor::gfx {

struct GradientStrip {
  // One row or one column of premultiplied pixels. Along a pixel axis of
  // the picture each pixel is one of the picture's, its centre on theirs
  // (viewers interpolate such a picture); turned, it has as many to a
  // picture's pixel as keep the step from one to the next within two
  // levels (up to eight), since viewers draw a turned picture from its
  // nearest pixels.
  std::shared_ptr<const Image> image;
  // From the image's pixels to the area's units: the image's rectangle
  // covers the area.
  Matrix toArea;
};

// The strip of `paint`'s linear gradient over `area` (in the paint's units)
// for a picture whose pixels `areaToPixels` maps the area to, whichever way
// the gradient runs on them. Nothing for a paint without a linear gradient
// or with a blender or image filter, for a strip longer than
// Surface::kMaxSide, and when memory runs out.
std::optional<GradientStrip> makeGradientStrip(const Paint& paint, const Rect& area, const Matrix& areaToPixels);

}  // namespace qor::gfx
