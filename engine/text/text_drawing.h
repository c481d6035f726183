// Drawing shaped text onto a canvas: glyph outlines filled as paths (so
// glyphs keep their subpixel positions) and colour glyphs as scaled images.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/gfx/color4f.h"
#include "engine/gfx/matrix.h"

namespace qor::gfx {
class Canvas;
class Path;
}  // namespace qor::gfx

namespace qor::text {

class ShapedTextBlock;
struct ShapedLine;
struct ShapedRun;

struct TextDrawOptions {
  // Replaces every run's own colour.
  std::optional<gfx::Color4f> color;
  // Draws lines marked hidden (outside the frame) too.
  bool drawHiddenLines = false;
};

// Draws the visible lines of an aligned block. `transform` maps the text
// frame's space (origin at the frame's top-left corner, x right, y down, in
// pixels) onto the canvas; it is applied on top of the canvas's matrix.
void drawShapedText(gfx::Canvas& canvas, const ShapedTextBlock& block, const gfx::Matrix& transform,
                    const TextDrawOptions& options = {});

// Whether the glyph whose character starts at byte `cluster` of `text` has
// ink to draw: not past the text, not a control character (tab, line feed),
// not a line separator (U+2028), and not in the trimmed whitespace at the
// end of `line` when a line is given.
bool isDrawableGlyph(const std::string& text, const ShapedLine* line, std::uint32_t cluster);

// The outline of one glyph of the run's font at the run's size, origin on
// the baseline, y down; empty for glyphs without outline (colour bitmaps,
// spaces) and for runs without a font.
gfx::Path glyphOutline(const ShapedRun& run, std::uint32_t glyph);

}  // namespace qor::text
