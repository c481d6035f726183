// How coarse the picture of a radial gradient may be. Its colour changes
// along the radius only, at the rate its stops give, and a viewer draws a
// picture stretched over more of its pixels by interpolating between the
// picture's: the picture needs a pixel only every so many of the page's,
// as far apart as keeps that interpolation within 3 levels of the gradient
// at its sharpest stop (a change of rate, where the interpolation cuts the
// corner) and at its centre. Viewers that draw a turned picture from its
// nearest pixels (Ghostscript) need its pixels closer.
#pragma once

#include "engine/gfx/core/gfx_fwd.h"

namespace qor::gfx {

// How many of the page's pixels, `pixelsPerUnit` of them to a unit of the
// paint, one pixel of the picture of `paint` may span (at least 1, at most
// 16): 1 for anything but a radial gradient without a jump of colour (two
// stops at one place). `turned` tells that the picture is drawn turned on
// the page.
float radialPictureStep(const Paint& paint, float pixelsPerUnit, bool turned);

// Whether `paint` is a radial gradient of opaque, clamped stops, painted
// without a blender, an image filter or alpha: a PDF page for simple
// viewers holds it as PDF's own radial shading (its colours stitched from
// exponential functions, which every viewer reads) rather than a picture.
bool isOpaqueRadialGradient(const Paint& paint);

}  // namespace qor::gfx
