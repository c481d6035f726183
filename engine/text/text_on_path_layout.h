// Glyphs of shaped text placed along a measured baseline path: text on a
// path is one line whose glyphs are spread along the path by their x
// positions, each centred on its point of the path and turned to the path's
// direction there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <glm/vec2.hpp>

namespace qor::gfx {
class Path;
}

namespace qor::text {

class ShapedTextBlock;
struct ShapedRun;
struct TextPathContours;

// One glyph placed on the path. Lengths in the text frame's space, y down.
struct GlyphOnPath {
  std::uint32_t glyph = 0;
  std::uint32_t cluster = 0;     // byte offset of the character the glyph starts
  glm::vec2 position{0.0f, 0.0f};  // point of the path under the glyph's centre
  glm::vec2 tangent{1.0f, 0.0f};   // unit direction of the path there
  float advance = 0.0f;          // the glyph's advance in its font
  float offsetY = 0.0f;          // the glyph's own vertical offset, y down
  float baselineShift = 0.0f;    // vertical shift of the whole text, y down
  float ascent = 0.0f;           // of the run, up from the baseline
  float descent = 0.0f;          // of the run, negative below the baseline
  const ShapedRun* run = nullptr;  // font, size and colour; valid during the callback
  std::size_t index = 0;           // of the glyph in its run
};

// Where the text starts, as layout found it: the baseline y of the run of
// the first drawn glyph, that glyph's x in the laid-out line, the distance
// along the path at which the text starts, and the baseline shift.
struct TextOnPathStart {
  float baselineY = 0.0f;
  float firstGlyphX = 0.0f;
  float startDistance = 0.0f;
  float baselineShift = 0.0f;
  bool operator==(const TextOnPathStart&) const = default;
};

// How the text sits on the path: `offset` moves every glyph by a fraction
// of the path's length; `horizontal` (0 left, 0.5 centre, 1 right) places
// the text within the path's length, `vertical` (0 top, 0.5 centre, 1
// bottom) shifts it across the path.
struct TextOnPathAlignment {
  float offset = 0.0f;
  float horizontal = 0.0f;
  float vertical = 0.0f;
};

// Calls `place` for every drawable glyph of the laid-out runs (runs without
// a line or a font are left out) in run and glyph order. A glyph whose
// centre lies at or past the path's length from the first glyph is cut;
// glyphs moved past the path's end by the offset or the alignment wrap
// round to its start.
TextOnPathStart layoutGlyphsOnPath(const ShapedTextBlock& block, const TextPathContours& path,
                                   const TextOnPathAlignment& alignment,
                                   const std::function<void(const GlyphOnPath&)>& place);

// The outline that stands for the text on the path: per placed glyph one
// closed quadrilateral from its ascent to its descent across its advance,
// in placement order.
gfx::Path textOnPathOutline(const ShapedTextBlock& block, const TextPathContours& path,
                            const TextOnPathAlignment& alignment, TextOnPathStart* start = nullptr);

}  // namespace qor::text
