// Drawing text on a path: each placed glyph filled with its run's colour,
// turned to the path's direction.
#pragma once

#include <functional>

#include "engine/gfx/core/color4f.h"
#include "engine/text/text_run_segments.h"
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
//
// With `segments`, each run is split as straight text is (the source is
// asked once per run that takes part, in run order, with the run's origin
// on its straight line) and a glyph of no segment is not drawn. A glyph of
// a segment is drawn with the segment's look, made for the straight line,
// carried to its place on the path: the glyph's baseline centre moves as
// the look moves it on the straight line, in the frame's space; the rest of
// the look (turn, scale, clip, swipe, opacity, blur) applies about that
// point, turned to the path there. A swipe block is cut at the borders
// between the segment's glyphs, so that each glyph carries its own part.
TextOnPathStart drawTextOnPath(gfx::Canvas& canvas, const ShapedTextBlock& block, const TextPathContours& path,
                               const TextOnPathAlignment& alignment,
                               const std::function<gfx::Color4f(const types::Color&)>& resolveColor,
                               const TextRunSegmentSource& segments = {});

}  // namespace qor::text
