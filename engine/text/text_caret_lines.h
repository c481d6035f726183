// The caret stops of each line of shaped text, in visual order, for caret
// movement by character and for placing a caret at a point.
//
// A line's stops are the grapheme boundaries from its start to its end
// offset (both included); no stop lies after a zero width joiner or strictly
// inside an atomic range, so an emoji sequence or a base letter with its
// combining marks is passed over in one step. The stops are sorted by x
// (equal x by offset), and the stop at the line's end offset is moved last,
// or first on a right-to-left run. `positionByOffset` maps a stop's offset to
// its first place in `stops`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/text/shaped_text_block.h"

namespace qor::text {

// One caret line per line of the block; needs the final layout.
std::vector<CaretLine> computeCaretLines(const ShapedTextBlock& block);

// A place among the caret stops: stop `position` of caret line `line`.
struct VisualCaretPosition {
  std::size_t position = 0;
  std::size_t line = 0;
  bool operator==(const VisualCaretPosition&) const = default;
};

// One step right (`forward`) or left in visual order. Past the end of a
// left-to-right line the caret goes to the start of the next one (the line
// end stop, which is the next line's start, is passed over); left from the
// start of a line it goes to the previous line's last stop before its line
// end. A place outside the lines stays.
VisualCaretPosition moveVisualPosition(const std::vector<CaretLine>& lines, VisualCaretPosition at, bool forward);

// The stop of `line` at the caret position (an index of caretPositions,
// the last one the text end); the nearest stop by offset when none stands
// there exactly; 0 for a line outside the lines or without stops.
std::size_t findVisualPosition(const ShapedTextBlock& block, const std::vector<CaretLine>& lines,
                               std::int32_t caretIndex, std::size_t line);

}  // namespace qor::text
