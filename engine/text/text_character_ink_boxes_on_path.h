// The ink boxes of the characters of text set along a path: each glyph's ink
// turned to the path's direction where layout places it.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>

#include "engine/text/text_character_ink_boxes.h"

namespace qor::text {

class ShapedTextBlock;
struct TextPathContours;
struct TextOnPathAlignment;

// One box per character index in [from, to), as characterInkBoxes counts
// them, from the glyphs layoutGlyphsOnPath places. A glyph's ink rectangle
// is turned with the path's tangent, moved to its point on the path and
// mapped by `transform` (from the frame's space, y down); the box is the
// axis-aligned bounds of the mapped corners, widened by later glyphs of the
// same character. `baselineY` is the mapped y of the first glyph's point on
// the path. Glyphs the path cuts off leave no box.
std::vector<LocalCharacterInkBox> characterInkBoxesOnPath(const ShapedTextBlock& block, const TextPathContours& path,
                                                          const TextOnPathAlignment& alignment,
                                                          const std::vector<std::int32_t>& characterOffsets,
                                                          std::int32_t from, std::int32_t to,
                                                          const glm::mat4& transform);

}  // namespace qor::text
