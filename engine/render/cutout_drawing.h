// Drawing the cut line of a cutout block: a hairline (one device pixel at
// any zoom) in the spot colour its cutout type is printed with, dashed
// every millimetre on screen for perforation lines and solid in exports.
// While the user edits a selected or hovered cutout whose line is offset
// or smoothed, the outline before offset and smoothing shows faintly too.
#pragma once

#include <functional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/gfx_fwd.h"

namespace qor::types {
struct Color;
}

namespace qor::render {

// Draws the cut line of `block` (a block with `Cutout`) in the block's own
// coordinates, which the canvas's matrix maps to the device. `paintColor`
// turns the line's spot colour into the colour drawn. Nothing is drawn for
// empty path data. The canvas's save count is the same after the call.
void drawCutoutLine(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity block, bool exporting,
                    const std::function<gfx::Color4f(const types::Color&)>& paintColor);

}  // namespace qor::render
