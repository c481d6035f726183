// Drawing shaped text onto a canvas: glyph outlines filled as paths (so
// glyphs keep their subpixel positions) and colour glyphs as scaled images.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/gfx/core/color4f.h"
#include "engine/gfx/core/gfx_fwd.h"
#include "engine/gfx/core/matrix.h"
#include "engine/gfx/core/paint.h"
#include "engine/text/text_decorations.h"
#include "engine/text/text_run_segments.h"
#include "engine/types/appearance.h"
#include "engine/types/color.h"

namespace qor::gfx {
struct GlyphRunFont;
}  // namespace qor::gfx

namespace qor::text {

class ColorGlyphPictures;
class ShapedTextBlock;
struct TextLine;
struct ShapedRun;
struct TextShapeData;

// Where a glyph stroke lies: on the outline, inside or outside it.
enum class GlyphStrokePosition : std::uint8_t { Center = 0, Inner = 1, Outer = 2 };

struct TextDrawOptions {
  // Replaces every run's own colour.
  std::optional<gfx::Color4f> color;
  // Turns run colours (CMYK, spot colours) into drawn ones; without it the
  // components are taken as they are.
  std::function<gfx::Color4f(const types::Color&)> resolveColor;
  // Draws lines marked hidden (outside the frame) too.
  bool drawHiddenLines = false;
  // Decorations of byte ranges, drawn after each run's glyphs.
  std::vector<TextDecoration> decorations;
  // Strokes the glyph outlines with this paint (its stroke width already
  // doubled for inner and outer strokes, which are clipped to the glyphs),
  // as `strokeValue`, which it was made for, puts its dashes and caps down
  // (compute::drawStroke); without one the paint strokes them as it is.
  std::optional<gfx::Paint> stroke;
  std::optional<types::Stroke> strokeValue;
  GlyphStrokePosition strokePosition = GlyphStrokePosition::Center;
  // Splits each drawn run into segments with looks of their own (animated
  // text); without it a run is drawn whole.
  TextRunSegmentSource segments;
  // Glyph fills and decorations: antialiased edges, and how they blend
  // (source-over when unset).
  bool antiAlias = true;
  std::optional<gfx::BlendMode> blendMode;
};

// Draws the visible lines of an aligned block. `transform` maps the text
// frame's space (origin at the frame's top-left corner, x right, y down, in
// pixels) onto the canvas; it is applied on top of the canvas's matrix.
void drawShapedText(gfx::Canvas& canvas, const ShapedTextBlock& block, const gfx::Matrix& transform,
                    const TextDrawOptions& options = {});

// Whether the glyph whose character starts at byte `cluster` of `text` has
// ink to draw: not past the text, not a control character (tab, line feed,
// U+0085), not a line or paragraph separator (U+2028, U+2029), and not in
// the trimmed whitespace at the end of `line` when a line is given.
bool isDrawableGlyph(const std::string& text, const TextLine* line, std::uint32_t cluster);

// The outline of one glyph of the run's font at the run's size, origin on
// the baseline, y down; empty for glyphs without outline (colour bitmaps,
// spaces) and for runs without a font.
gfx::Path glyphOutline(const ShapedRun& run, std::uint32_t glyph);

// The same outline in the units of the run's font (at the scale 1): each of
// glyphOutline's coordinates is 0 plus this one's times the run's glyph
// scale (harfbuzz::glyphScaleOf), in floats, for outlines kept for a glyph
// at every size. Empty for runs without a font.
gfx::Path glyphOutlineInFontUnits(const ShapedRun& run, std::uint32_t glyph);

// Whether the glyph is drawn as a picture (an embedded PNG of a colour
// font), which has no vector outline.
bool isColorGlyph(const ShapedRun& run, std::uint32_t glyph);

// Draws a colour glyph of the run's font (an embedded PNG) into the glyph's
// box, its origin on the baseline at `origin`, `scale` scene units per font
// unit. False when the glyph has no image. The picture is taken from
// `pictures` where given (made there on its first draw), else made anew.
bool drawColorGlyph(gfx::Canvas& canvas, const ShapedRun& run, std::uint32_t glyph, glm::vec2 origin, float scale,
                    ColorGlyphPictures* pictures = nullptr);

// The font of a run as the canvas gets it: its file's bytes and the design
// axes its URI asks for.
gfx::GlyphRunFont glyphRunFontOf(const ShapedRun& run);

// The outline of a short plain text (a list marker) shaped in the font at
// the size, origin at the start of its baseline, y down; its advance in
// `advance` when given.
gfx::Path plainTextOutline(const TextShapeData& font, float fontSize, std::string_view text, float* advance);

}  // namespace qor::text
