// Drawing a block's drop shadow: the block's silhouette (its filled outline
// and the region its stroke covers) blurred, tinted and moved by the
// shadow's offset, under the block. The offset is a direction in the world,
// so a turned block still casts its shadow the same way. The shadow is
// drawn through a raster at device resolution that covers only what can
// land inside the canvas's clip, so documents (PDF, SVG) get it as an
// embedded picture; that raster's side is capped, so a huge blur radius
// costs a coarser picture, not gigabytes.
#pragma once

#include <glm/vec2.hpp>

#include "engine/gfx/color4f.h"
#include "engine/gfx/gfx_fwd.h"
#include "engine/gfx/matrix.h"

namespace qor::types {
struct DropShadow;
}

namespace qor::render {

// The largest side of the raster a shadow is drawn through.
inline constexpr int kDropShadowMaxRasterSide = 4096;

struct DropShadowShape {
  const gfx::Path* fill = nullptr;    // the filled outline; null when the block has no fill
  const gfx::Path* stroke = nullptr;  // the region the stroke covers; null without one
  const gfx::Path* outline = nullptr; // the block's outline (what a clipped shadow leaves out)
  glm::vec2 size{0.0f, 0.0f};         // the block's frame
  // Raster pixels per device unit (documents whose units are points ask
  // for more than 1).
  float rasterDensity = 1.0f;
};

// Draws the shadow under the canvas's current matrix (the block's own
// coordinates). `world` is the block's world matrix (for the offset's
// direction); `color` is the shadow's colour as drawn. A shadow with `clip`
// set does not show under the block's outline or stroke. The canvas's save
// count is the same after the call.
void drawDropShadow(gfx::Canvas& canvas, const DropShadowShape& shape, const types::DropShadow& shadow,
                    const gfx::Color4f& color, const gfx::Matrix& world);

}  // namespace qor::render
