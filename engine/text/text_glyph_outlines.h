// The outlines of the glyphs that drawing shaped text fills, as one path.
#pragma once

#include <optional>

#include "engine/gfx/core/path.h"

namespace qor::text {

class GlyphOutlinesOnce;
class ShapedTextBlock;
struct TextOnPathAlignment;
struct TextPathContours;

// The outlines of every drawable glyph of the block's visible lines (hidden
// lines too when `includeHiddenLines`), placed as `drawShapedText` places
// them in the text frame's space (origin at the frame's top-left corner,
// y down), with the winding fill rule. Colour glyphs and glyphs without
// ink add nothing; `complete`, when given, tells whether every drawn glyph
// is in the outlines (false when a colour glyph is drawn as a picture).
gfx::Path drawnGlyphOutlines(const ShapedTextBlock& block, bool includeHiddenLines, bool* complete = nullptr);

// The outline of the text as one path: the union of the outlines of every
// drawable glyph of the lines `drawnGlyphOutlines` covers, placed the same
// way. When glyph boxes overlap, the whole is merged into one area (as
// polygons); otherwise the glyphs keep their curves. Nothing when one of
// those glyphs has ink but no outline (a bitmap colour glyph): then the text
// has no vector outline. Runs whose font is not loaded add nothing; text
// without glyphs gives the empty path. Not `merged`: the glyphs' outlines
// as they are, overlaps and curves kept, for a caller that unites them with
// other areas anyway (the merge flattened every curve finely and cost a
// union of its own). The glyphs' outlines are taken from `outlines` where
// given (a caller's for many texts), as they are from the font.
std::optional<gfx::Path> textOutlinePath(const ShapedTextBlock& block, bool includeHiddenLines, bool merged = true,
                                         GlyphOutlinesOnce* outlines = nullptr);

// The outlines of the glyphs that `drawTextOnPath` fills, placed and turned
// along the path as it places them, with the winding fill rule. Colour
// glyphs add nothing and clear `complete` when it is given.
gfx::Path drawnGlyphOutlinesOnPath(const ShapedTextBlock& block, const TextPathContours& path,
                                   const TextOnPathAlignment& alignment, bool* complete = nullptr);

}  // namespace qor::text
