// List markers: the bullet or number in front of the first line of each
// list paragraph, in the size and colour of the line's first run. The
// markers are not part of the shaped text; the lines are already indented
// for them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/gfx/core/gfx_fwd.h"
#include "engine/model/text/text_enums.h"

namespace qor::text {

class ShapedTextBlock;
struct TextShapeData;

// The marker of an item: bullets "•", "◦", "▪" by level for unordered
// lists; for ordered lists the number in decimal, lower-case letters
// (bijective base 26) or lower-case Roman numerals by level, then ".".
// Levels repeat every three; a negative level counts as level 0.
std::string listMarkerText(ListStyle style, std::int32_t level, std::int32_t number);

// The fonts markers are set in: unordered markers in `bulletFont`; ordered
// markers in the line's first run's font, or (when that is the emoji font)
// in another run's font of the line, the last font of an earlier line, the
// block's font or the default font, in that order.
struct ListMarkerFonts {
  std::string bulletFont;
  std::string emojiFont;
  std::string blockFont;
  std::string defaultFont;
};

// Draws the markers of the visible first lines of list paragraphs, in the
// frame space of drawShapedText (the canvas's current matrix). `fontFor`
// gives the loaded font of a URI (null: not loaded; that line gets no
// marker).
void drawListMarkers(gfx::Canvas& canvas, const ShapedTextBlock& block, const ListMarkerFonts& fonts,
                     const std::function<TextShapeData*(const std::string&)>& fontFor, bool antiAlias);

}  // namespace qor::text
