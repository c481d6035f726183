// Shaping a very long left-to-right run a word at a time. HarfBuzz's cost
// grows with every glyph it shapes, and a long text repeats its words: the
// run is cut after each stretch of spaces or line breaks, each piece is
// shaped once for its bytes and the bytes on either side of it, and the
// pieces' glyphs are laid end to end with their clusters moved to where the
// piece stands. Shaping stops at a space for such runs, so a ligature or a
// kerning pair across a space, which fonts do not use in running text, is
// not formed; shorter runs are shaped whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/text/run_glyphs.h"

namespace qor::text::harfbuzz {

// Runs from this length on are shaped a word at a time.
inline constexpr std::int32_t kWordShapingMinimumBytes = 16 * 1024;

// Appends HarfBuzz's glyphs for text[start, end) to `glyphs`, clusters as
// byte offsets into the whole text.
using ShapePiece = std::function<void(std::int32_t start, std::int32_t end, std::vector<RunGlyph>& glyphs)>;

// The glyphs of text[start, end) shaped piece by piece through `shape`, each
// distinct piece (with the byte before and after it) once.
std::vector<RunGlyph> shapeWordByWord(std::string_view text, std::int32_t start, std::int32_t end,
                                      const ShapePiece& shape);

}  // namespace qor::text::harfbuzz
