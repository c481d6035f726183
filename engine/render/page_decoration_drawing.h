// Drawing the decorations a page generates for the editor: the thin border
// lines ("SolidBorder": around the page's frame, or along its outline,
// optionally grown by its margin) and the tint of the margin band
// ("SolidColorFill": a rectangle with the page left out, or a band around
// a page outline that is not a rectangle or whose margin is a scale).
// Decorations show while editing only; exports leave them out.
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

using DecorationColor = std::function<gfx::Color4f(const types::Color&)>;

// Draws a block with `SolidBorderProps` in its own coordinates, which the
// canvas's matrix maps to the device. Lengths marked as screen space are
// device pixels at the canvas's scale.
void drawPageBorder(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity block,
                    const DecorationColor& color);

// Draws a block with `SolidColorFillProps` in its own coordinates. It
// narrows the canvas's clip; the caller restores it.
void drawPageMarginFill(core::ServiceRegistry& services, gfx::Canvas& canvas, ecs::Entity block,
                        const DecorationColor& color);

}  // namespace qor::render
