// Moving the text caret up or down by lines.
//
// Caret indexes name the entries of the block's caretPositions; the last
// one is the end of the text. A run of vertical moves keeps its column: the
// number of caret positions from the start of the line the run began on.
#pragma once

#include <cstdint>

namespace qor::text {

class ShapedTextBlock;

// The caret of text editing as a vertical move reads and writes it.
struct CaretState {
  std::int32_t caret = 0;
  std::int32_t column = -1;      // caret positions from the line start; -1 = not yet known
  std::int32_t line = -1;        // -1 = not yet known (taken from the caret)
  std::int32_t targetLine = -1;  // the line asked for, unclamped; written only
  std::int32_t selectionStart = 0;
  std::int32_t selectionEnd = 0;  // start = end: no selection
  bool operator==(const CaretState&) const = default;
};

// The caret moved `delta` lines (negative = up) within the lines of the
// block. The column is kept and cut to the target line's length; up from the
// first line goes to the text start, down from the last line to its end.
// With `extend` the selection grows or shrinks from its anchor; without it
// an existing selection collapses to the edge in the direction of the move.
// A caret that would not move (a line boundary that is also a wrap) steps
// one position instead. A block without lines leaves the state as it is.
CaretState moveCaretVertically(std::int32_t delta, bool extend, const CaretState& state, const ShapedTextBlock& block);

}  // namespace qor::text
