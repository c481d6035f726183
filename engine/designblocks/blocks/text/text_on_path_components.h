// The components of a text block laid out along a path.
#pragma once

#include "engine/gfx/core/path.h"
#include "engine/text/text_on_path_layout.h"
#include "engine/text/text_path_contours.h"

namespace qor::designblocks {

// The baseline path fitted to the frame of `frameWidth` x `frameHeight` and
// measured, and `path`: one closed quadrilateral per glyph placed on it, in
// placement order, in the frame's space (what hit testing tests). Present
// while the block has a baseline path that could be measured.
struct TextOnPathContours {
  text::TextPathContours measured;
  float frameWidth = 0.0f;
  float frameHeight = 0.0f;
  gfx::Path path;
};

// Where the text on the path starts, as the last layout found it.
struct TextBaselineAscenderY {
  text::TextOnPathStart start;
  bool operator==(const TextBaselineAscenderY&) const = default;
};

}  // namespace qor::designblocks
