// The text caret of text set along a path.
#pragma once

#include <optional>

#include <glm/vec2.hpp>

namespace qor::text {

struct CaretInfo;
struct TextPathContours;
struct TextOnPathStart;

// The caret's end points in the frame's space (y down).
struct CaretSegment {
  glm::vec2 bottom{0.0f, 0.0f};
  glm::vec2 top{0.0f, 0.0f};
};

// Where a caret of the laid-out line (getCaretInfo) stands on the path: at
// the distance along the path that its x has from the start of the text
// (moved by `offset`, a fraction of the path's length, and cut at the path's
// length: a caret past the end of a cut text stands at the path's end),
// across the path at the height it has above the baseline in the line,
// moved by the text's baseline shift, so that it meets the glyphs
// layoutGlyphsOnPath places. `start` is what that layout returned. None when
// the path gives no point there; the straight caret then stays.
std::optional<CaretSegment> caretOnPath(const CaretInfo& caret, const TextPathContours& path, float offset,
                                        const TextOnPathStart& start);

}  // namespace qor::text
