#include "engine/editor/text/text_call_range.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "engine/editor/text/text_range_context.h"

namespace qor::editor {

TextCallRange resolveTextCallRange(const TextRangeView& context, std::int32_t from, std::int32_t to) {
  const std::int32_t last = context.maxGraphemeIndex();
  TextCallRange range;
  range.state.selectionRange = {0, last};
  if (context.editingState) {
    text::TextEditingState state = *context.editingState;
    auto& [start, end] = state.selectionRange;
    if (start > last || end > last || state.cursorPosition > last) {
      std::fputs(fmt::format("Warning: Unexpected TextEditingState clamped for entity {}: selectionRange=[{}, {}], "
                             "cursorPosition={}, maxGraphemeIndex={}\n",
                             static_cast<std::uint32_t>(context.block), start, end, state.cursorPosition, last)
                     .c_str(),
                 stdout);
      start = std::min(start, last);
      end = std::min(end, last);
      state.cursorPosition = std::min(state.cursorPosition, last);
    }
    // Never below the text's start either (the edit system keeps them there).
    start = std::max(start, 0);
    end = std::max(end, 0);
    state.cursorPosition = std::max(state.cursorPosition, 0);
    if (start == end) {
      if (from < 0 && to < 0)
        state.selectionRange = {0, last};
      else
        state.selectionRange = {state.cursorPosition, state.cursorPosition};
    }
    range.state = state;
  }
  range.resolvedSelection = range.state.selectionRange;
  if (from >= 0) range.state.selectionRange.from = from;
  if (to >= 0) range.state.selectionRange.to = to;
  range.state.cursorPosition = range.state.selectionRange.from;
  return range;
}

}  // namespace qor::editor
