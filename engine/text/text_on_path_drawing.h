// Drawing text on a path: each placed glyph filled with its run's colour,
// turned to the path's direction.
#pragma once

#include <functional>

#include "engine/gfx/color4f.h"
#include "engine/types/color.h"

namespace qor::gfx {
class Canvas;
}

namespace qor::text {

class ShapedTextBlock;
struct TextOnPathAlignment;
struct TextOnPathStart;
struct TextPathContours;

// Draws the glyphs that `layoutGlyphsOnPath` places, in the canvas's current
// space (the text frame's). Glyphs on a path take their run's colour only
// (colour glyphs show their own images): strokes and decorations do not
// apply to them. Returns where the text starts.
TextOnPathStart drawTextOnPath(gfx::Canvas& canvas, const ShapedTextBlock& block, const TextPathContours& path,
                               const TextOnPathAlignment& alignment,
                               const std::function<gfx::Color4f(const types::Color&)>& resolveColor);

}  // namespace qor::text
