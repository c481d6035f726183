// What HarfBuzz gave for shaping one run, in font units: the glyphs with
// their clusters, advances and offsets, whether HarfBuzz marked a glyph
// unsafe to break at (HB_GLYPH_FLAG_UNSAFE_TO_BREAK: cutting the text at
// the start of its cluster and shaping both sides on their own would give
// other glyphs) and the script HarfBuzz took for the run. A run scales them
// by its font size; a piece of the run can be cut from them where HarfBuzz
// allows it.
#pragma once

#include <cstdint>
#include <vector>

namespace qor::text::harfbuzz {

struct RunGlyph {
  std::uint32_t glyph = 0;
  std::uint32_t cluster = 0;  // byte offset into the text
  std::int32_t xAdvance = 0;
  std::int32_t yAdvance = 0;
  std::int32_t xOffset = 0;
  std::int32_t yOffset = 0;
  bool unsafeToBreak = false;
};

struct RunGlyphs {
  std::vector<RunGlyph> glyphs;
  std::uint32_t script = 0;  // hb_script_t
};

}  // namespace qor::text::harfbuzz
