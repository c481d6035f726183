/*
 * Gives the content and boxes of single lines of a shaped block. Content and ink box share one
 * rule for where the displayed bytes end, so a glyph of the hidden tail counts in neither. Boxes
 * are converted from the layout's upward y to the frame's downward y. Line numbers here index all
 * lines of the block, hidden ones included.
 */
#include "engine/text/drawn_text_lines.h"

#include <algorithm>

#include <hb.h>

#include "engine/text/shaped_text_block.h"
#include "engine/text/text_drawing.h"
#include "engine/text/text_shape_data.h"

namespace qor::text {

namespace {

// The length of the line break that ends the bytes before `end` (a line
// feed, a carriage return, a vertical tab, a form feed, U+0085, U+2028 or
// U+2029) after `start`; 0 when they end otherwise.
std::int32_t breakBefore(const std::string& text, std::int32_t start, std::int32_t end) {
  // Unsigned, because a plain char may be negative and would then never equal 0xC2 or 0xE2.
  const auto at = [&](std::int32_t i) { return static_cast<unsigned char>(text[static_cast<std::size_t>(i)]); };
  if (end - 1 < start) return 0;
  const unsigned char last = at(end - 1);
  if (last == '\n' || last == '\r' || last == '\v' || last == '\f') return 1;
  // The last byte alone does not decide: 0x85 also ends other characters, such as U+00C5 (C3 85).
  if (end - 2 >= start && at(end - 2) == 0xC2 && last == 0x85) return 2;
  if (end - 3 >= start && at(end - 3) == 0xE2 && at(end - 2) == 0x80 && (last == 0xA8 || last == 0xA9)) return 3;
  return 0;
}

// The end of the line's displayed bytes.
std::int32_t displayedEnd(const ShapedTextBlock& block, const TextLine& line) {
  // Trailing whitespace comes off first, then one break at a time: "ab\r\n" without trailing
  // whitespace goes from 4 to 3 to 2.
  std::int32_t end = std::min<std::int32_t>(line.textEnd, static_cast<std::int32_t>(block.text.size()));
  if (line.hasTrailingWhitespace) end -= line.trailingWhitespaceCount;
  while (const std::int32_t length = breakBefore(block.text, line.textStart, end)) end -= length;
  // Keeps the length that lineContent computes from going negative.
  return std::max(end, line.textStart);
}

}  // namespace

std::vector<std::int32_t> drawnLineIndices(const ShapedTextBlock& block) {
  std::vector<std::int32_t> out;
  for (std::size_t i = 0; i < block.lines.size(); ++i) {
    if (!block.lines[i].isHidden) out.push_back(static_cast<std::int32_t>(i));
  }
  return out;
}

std::optional<std::string> lineContent(const ShapedTextBlock& block, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= block.lines.size()) return std::nullopt;
  const TextLine& line = block.lines[static_cast<std::size_t>(index)];
  // The end needs no check against the text, as displayedEnd cuts it; a start equal to the size
  // gives an empty string.
  if (line.textStart < 0 || line.textEnd < line.textStart ||
      static_cast<std::size_t>(line.textStart) > block.text.size()) {
    return std::nullopt;
  }
  const std::int32_t end = displayedEnd(block, line);
  return block.text.substr(static_cast<std::size_t>(line.textStart), static_cast<std::size_t>(end - line.textStart));
}

std::optional<TextLineBox> lineInkBox(const ShapedTextBlock& block, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= block.lines.size()) return std::nullopt;
  const TextLine& line = block.lines[static_cast<std::size_t>(index)];
  const std::int32_t end = displayedEnd(block, line);
  std::optional<TextLineBox> box;
  for (std::int32_t r = std::max(line.firstRun, 0); r < line.endRun && r < static_cast<std::int32_t>(block.runs.size());
       ++r) {
    const ShapedRun& run = block.runs[static_cast<std::size_t>(r)];
    const float scale = harfbuzz::glyphScaleOf(run);
    if (scale <= 0.0f) continue;
    // As drawn: the layout's y grows upwards, the frame's downwards.
    const float baseline = line.bounds.y + run.bounds.y - run.descender;
    const float originX = line.bounds.x + run.bounds.x;
    // With a line y of -20, a run y of 0 and a descender of -4, the baseline is -16 in the layout
    // and 16 in the frame.
    const float originY = -baseline;
    for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
      const auto cluster = static_cast<std::int32_t>(run.clusters[g]);
      // Clusters are byte offsets into the text, so this drops glyphs of the undisplayed tail.
      if (cluster < line.textStart || cluster >= end) continue;
      if (!isDrawableGlyph(block.text, nullptr, static_cast<std::uint32_t>(cluster))) continue;
      hb_glyph_extents_t extents{};
      // A glyph without extents counts as an empty box at its own position.
      if (!hb_font_get_glyph_extents(run.shapeData->font, run.glyphs[g], &extents)) extents = {};
      const float x = originX + run.positions[g].x + static_cast<float>(extents.x_bearing) * scale;
      const float y = originY - run.positions[g].y - static_cast<float>(extents.y_bearing) * scale;
      // HarfBuzz measures up from the baseline and gives a height that is normally negative: with
      // y origin 16, bearing 10, height -12 and scale 1, the box runs from 6 down to 18.
      const TextLineBox glyph{x, y, x + static_cast<float>(extents.width) * scale,
                              y - static_cast<float>(extents.height) * scale};
      if (!box) {
        // Taken even when empty; later glyphs must have some width or height to widen the box.
        box = glyph;
      } else if (glyph.x1 > glyph.x0 || glyph.y1 > glyph.y0) {
        box->x0 = std::min(box->x0, glyph.x0);
        box->y0 = std::min(box->y0, glyph.y0);
        box->x1 = std::max(box->x1, glyph.x1);
        box->y1 = std::max(box->y1, glyph.y1);
      }
    }
  }
  return box;
}

std::optional<TextLineBox> lineBox(const ShapedTextBlock& block, std::int32_t index) {
  if (auto ink = lineInkBox(block, index)) return ink;
  // Checked again because a missing ink box can also mean a bad index.
  if (index < 0 || static_cast<std::size_t>(index) >= block.lines.size()) return std::nullopt;
  const TextLine& line = block.lines[static_cast<std::size_t>(index)];
  // As drawn: the layout's y grows upwards, the frame's downwards.
  const float x = line.bounds.x;
  // The same baseline as above: y -20 and descender -4 give 16.
  const float y = -(line.bounds.y - line.descender);
  return TextLineBox{x, y, x, y};
}

}  // namespace qor::text
