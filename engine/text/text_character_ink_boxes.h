// The ink boxes of the characters of shaped text, in the text frame's space
// (origin at the frame's top-left corner, x right, y down).
#pragma once

#include <cstdint>
#include <vector>

namespace qor::text {

class ShapedTextBlock;

struct LocalCharacterInkBox {
  bool hasInk = false;
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
  float baselineY = 0.0f;  // the baseline of the character's first glyph
};

// One box per character index in [from, to): character i covers the bytes
// [characterOffsets[i], characterOffsets[i + 1]) and its box is the union of
// the ink of the glyphs whose cluster starts there. Control characters and
// glyphs without ink leave no box. Indices outside the table give empty
// boxes; to <= from gives none.
std::vector<LocalCharacterInkBox> characterInkBoxes(const ShapedTextBlock& block,
                                                    const std::vector<std::int32_t>& characterOffsets,
                                                    std::int32_t from, std::int32_t to);

}  // namespace qor::text
