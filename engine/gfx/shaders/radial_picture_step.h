// How coarse the picture of a radial gradient may be. Its colour changes
// along the radius only, at the rate its stops give, and a viewer draws a
// picture stretched over more of its pixels by interpolating between the
// picture's: the picture needs a pixel only every so many of the page's,
// as far apart as keeps that interpolation within 3 levels of the gradient
// at its sharpest stop (a change of rate, where the interpolation cuts the
// corner) and at its centre. Viewers that draw a turned picture from its
// nearest pixels (Ghostscript) need its pixels closer.
#pragma once

#include <optional>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/core/path.h"

namespace qor::gfx {

// How many of the page's pixels, `pixelsPerUnit` of them to a unit of the
// paint, one pixel of the picture of `paint` may span (at least 1, at most
// 16): 1 for anything but a radial gradient without a jump of colour (two
// stops at one place). `turned` tells that the picture is drawn turned on
// the page.
float radialPictureStep(const Paint& paint, float pixelsPerUnit, bool turned);

// Where an opaque radial gradient's colours change: the bounds (in the
// paint's units) of its circle, beyond which it is its last stop's colour
// all over. Nothing for any other paint.
struct RadialColours {
  Rect changing;
  Color4f beyond;
};
std::optional<RadialColours> radialColoursOf(const Paint& paint);

}  // namespace qor::gfx
