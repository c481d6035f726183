// The lines of shaped text that are drawn, as the host counts them: line i
// is the i-th line that layout did not hide (lines outside the frame are
// hidden), so a line's index, box and content always name the same line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qor::text {

class ShapedTextBlock;

// A box in the text frame's space: origin at the frame's top-left corner,
// x right, y down.
struct TextLineBox {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
};

// Indices into `block.lines` of the drawn lines, in order.
std::vector<std::int32_t> drawnLineIndices(const ShapedTextBlock& block);

// The displayed text of a line: its bytes without the line break (a line
// feed, a carriage return, a vertical tab, a form feed, U+0085, U+2028 or
// U+2029) or the trailing spaces that layout leaves undisplayed. None for a line whose byte
// range lies outside the text.
std::optional<std::string> lineContent(const ShapedTextBlock& block, std::int32_t line);

// The union of the ink boxes of the line's glyphs, characters without ink
// (isDrawableGlyph: controls, separators) and the undisplayed tail left out; the first glyph's box counts even when it
// is empty (a space). None when the line has no such glyph.
std::optional<TextLineBox> lineInkBox(const ShapedTextBlock& block, std::int32_t line);

// The box of a drawn line as the host reads it: its ink box, or for a line
// without such a glyph (an empty line, one of controls only) an empty box
// where the line starts on its baseline. None for a line index outside the
// block's lines.
std::optional<TextLineBox> lineBox(const ShapedTextBlock& block, std::int32_t line);

}  // namespace qor::text
