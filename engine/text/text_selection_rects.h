// The rectangles that highlight a selection of shaped text, one per line
// the selection touches.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/text/text_caret_info.h"
#include "engine/types/color.h"

namespace qor::text {

class ShapedTextBlock;

// The highlight of the selection on one line. The carets are in layout
// coordinates (y up), moved to the rectangle's edges; the rectangle has y
// negated (y down, `y` is its top).
struct TextSelectionRect {
  std::int32_t startIndex = 0;  // caret indexes covered on the line
  std::int32_t endIndex = 0;
  CaretInfo startCaret;
  CaretInfo endCaret;
  std::int32_t line = 0;
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  types::Color color;
};

// The highlight of the caret indexes [start, end) (clamped to the caret
// indexes of the block; nothing when end <= start or the block has no
// lines). A line's highlight leaves out its line break and the trailing
// white space its width leaves out; a line selected to its edge reaches the
// edge of the line box. Every rectangle is at least 0.0001 wide (10 % of the
// caret height for an empty line) and high. An sRGB colour is drawn with
// alpha 0.3.
std::vector<TextSelectionRect> getSelectionRects(std::int32_t start, std::int32_t end, const ShapedTextBlock& block,
                                                 const types::Color& color);

}  // namespace qor::text
