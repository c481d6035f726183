// A block's drop shadow: its silhouette (what its fill and stroke cover)
// moved by the shadow's offset, blurred and tinted, drawn under the block.
//
// The shadow is rendered into a raster of the device pixels it can reach
// inside the canvas's clip (with the silhouette beyond the clip that its
// offset and blur bring into it) and that raster is drawn onto the canvas,
// so that a canvas showing part of a page shows the shadow there as one
// showing all of it does. So a
// PDF or SVG page gets it as one embedded image at device resolution, and
// its cost stays bounded: a raster whose side (with the blur's reach) would
// pass kMaxShadowRasterSide pixels is rendered at a lower resolution and
// scaled up, so a huge blur radius never allocates more than a few tens of
// megabytes.
#pragma once

#include <functional>

#include <glm/vec2.hpp>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/core/path.h"

namespace qor::render {

inline constexpr int kMaxShadowRasterSide = 2048;

struct BlockShadowLook {
  // In the block's own units (the canvas's user units).
  glm::vec2 offset{0.0f};
  glm::vec2 blurRadii{0.0f};
  gfx::Color4f color;
  // Raster pixels per device unit: documents whose device units are points
  // (PDF, SVG) ask for more than 1 so that the shadow keeps the scene's
  // resolution; the side limit still applies.
  float rasterDensity = 1.0f;
};

// Draws the silhouette in the block's units onto the canvas it is given;
// only the alpha of what it draws matters.
using ShadowSilhouette = std::function<void(gfx::Canvas&)>;

// Draws the shadow under the canvas's current matrix and clip. `bounds`:
// where the silhouette lies, in the block's units. Returns false when
// nothing was drawn (no part of the shadow inside the clip, values that
// make no shadow, no memory for the raster). The canvas's matrix, clip and
// save count are the same after the call as before.
bool drawBlockDropShadow(gfx::Canvas& canvas, const gfx::Rect& bounds, const BlockShadowLook& look,
                         const ShadowSilhouette& drawSilhouette);

}  // namespace qor::render
