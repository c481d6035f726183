#include "engine/text/text_caret_vertical_move.h"

#include <algorithm>
#include <limits>

#include "engine/text/shaped_text_block.h"
#include "engine/text/text_caret_info.h"

namespace qor::text {

namespace {

// The selection and caret after moving the caret from `from` to `to`.
void applyVerticalSelection(CaretState& result, const CaretState& state, std::int32_t to, bool extend,
                            std::int32_t lastIndex) {
  const std::int32_t from = state.caret;
  const std::int32_t anchorStart = state.selectionStart;
  const std::int32_t anchorEnd = state.selectionEnd;
  result.selectionStart = anchorStart;
  result.selectionEnd = anchorEnd;
  result.caret = to;
  if (extend) {
    if (to == from) return;
    std::int32_t anchor = anchorStart;
    if (anchorStart == anchorEnd) anchor = from;
    else if (from == anchorStart) anchor = anchorEnd;
    result.selectionStart = std::min(anchor, to);
    result.selectionEnd = std::max(anchor, to);
  } else {
    // A selection collapses to its edge in the direction of the move.
    if (anchorStart < anchorEnd) result.caret = (to < from || to == 0) ? anchorStart : anchorEnd;
    result.selectionStart = 0;
    result.selectionEnd = 0;
  }
  result.caret = std::clamp(result.caret, 0, lastIndex);
}

}  // namespace

CaretState moveCaretVertically(std::int32_t delta, bool extend, const CaretState& state, const ShapedTextBlock& block) {
  if (block.lines.empty()) return state;
  const std::vector<std::int32_t>& positions = block.caretPositions;
  const std::int32_t lastIndex = caretPositionCount(block);
  const auto lastLine = static_cast<std::int32_t>(block.lines.size()) - 1;

  std::int32_t line = state.line;
  if (line < 0) line = getCaretInfo(block, state.caret, CaretIndexMode::CaretIndex).line;
  line = std::clamp(line, 0, lastLine);

  std::int32_t column = state.column;
  if (column < 0) {
    const std::int32_t lineStart = block.text.empty() ? 0 : block.lines[static_cast<std::size_t>(line)].textStart;
    const auto first = std::lower_bound(positions.begin(), positions.end(), lineStart);
    const auto firstIndex = first == positions.end() ? 0 : static_cast<std::int32_t>(first - positions.begin());
    column = std::clamp(state.caret - firstIndex, 0, lastIndex);
  }

  // Wide sums: a delta near the int32 limits must not overflow.
  const std::int64_t asked = std::int64_t{line} + delta;
  const auto target = static_cast<std::int32_t>(std::clamp<std::int64_t>(asked, 0, lastLine));
  const TextLine& targetLine = block.lines[static_cast<std::size_t>(target)];
  // The caret positions of the target line: from the last one at or before
  // its start to the first one at or after its end (the wrap or the break,
  // which belongs to the next line, does not count unless it is the last).
  const auto upper = std::upper_bound(positions.begin(), positions.end(), targetLine.textStart);
  const std::int32_t first = upper == positions.begin() ? 0 : static_cast<std::int32_t>(upper - positions.begin()) - 1;
  const auto limit = static_cast<std::int32_t>(
      std::lower_bound(positions.begin(), positions.end(), targetLine.textEnd) - positions.begin());
  const std::int32_t available = std::max(limit - first, 0) - (target == lastLine ? 0 : 1);
  const std::int32_t col = available < 0 ? 0 : std::clamp(column, 0, available);

  std::int32_t caret = std::min(first + col, lastIndex);
  if (line == lastLine && delta >= 1) caret = lastIndex;
  if (line == 0 && delta < 0) caret = 0;

  CaretState result = state;
  applyVerticalSelection(result, state, caret, extend, lastIndex);
  const bool selectionKept =
      result.selectionStart == state.selectionStart && result.selectionEnd == state.selectionEnd;
  if (result.caret == state.caret && state.caret != 0 && selectionKept && state.caret < lastIndex) {
    // Stuck on a line boundary: step one position in the direction asked.
    const std::int32_t step = std::clamp(delta, -1, 1);
    applyVerticalSelection(result, state, std::clamp(state.caret + step, 0, lastIndex), extend, lastIndex);
  }
  result.column = column;
  result.line = target;
  result.targetLine = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      asked, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  return result;
}

}  // namespace qor::text
