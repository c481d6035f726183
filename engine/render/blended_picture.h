// A block whose blend mode a document page has no operator for (the custom
// modes, LinearBurn to Divide) goes onto the page as a picture of what it
// makes of what lies under it, drawn in raster as any other canvas draws
// it, at the page's picture density: where the block draws, the picture
// shows its blend with the page, its own alpha the picture's, so that over
// the page's vector drawing it shows what a raster export shows there.
// Like every picture of a PDF, it is in the colours on screen: the block's
// inks and those of what it covers go in as their RGB look.
#pragma once

#include <functional>

#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/core/matrix.h"

namespace qor::render {

// Draws onto a raster canvas whose pixels `pageToRaster` maps the page's
// device units to.
using RasterDraw = std::function<void(gfx::Canvas& raster, const gfx::Matrix& pageToRaster)>;

// Draws the picture of `block` (the block alone, with its layer, opacity
// and blend mode) over `backdrop` (what lies under it, in the layer it is
// drawn into) onto `page` at `density` pixels a device unit, within the
// page's clip. False, with nothing drawn, where the raster would be larger
// than a raster surface takes or memory runs out.
bool drawBlendedPicture(gfx::Canvas& page, float density, const RasterDraw& block, const RasterDraw& backdrop);

}  // namespace qor::render
