// The pixels of an opaque radial gradient of clamped stops, each looked up
// in a table of its colours along the radius: the pictures of a PDF page's
// radial gradients are drawn so several times as fast as through Cairo's
// radial gradients, which solve for two circles at every pixel.
#pragma once

#include "engine/gfx/core/gfx_fwd.h"

namespace qor::gfx {

class Matrix;
class Pixmap;

// Fills every pixel of `pixels` (premultiplied BGRA) with the colour of
// `paint`'s gradient at its centre, `toPixels` mapping the paint's units to
// them. False, with nothing drawn, for a paint that radialColoursOf
// (radial_picture_step.h) does not take and for a matrix that does not
// invert.
bool fillRadialRows(const Paint& paint, const Matrix& toPixels, const Pixmap& pixels);

}  // namespace qor::gfx
