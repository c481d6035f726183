// The range a text call acts on, from the host's bounds and the block's text
// edit state.
//
// Bounds are grapheme indices; a negative bound is not given. Outside text
// edit mode the selection is the whole text. While the block is edited its
// selection is the edit's: a selection when there is one; with only a caret,
// the whole text when both bounds are missing, else the caret at both ends.
// A given bound then replaces that end of the selection, so one missing
// bound comes from the selection (or caret). The result may be reversed
// (start after end) when a given `to` lies before the selection's start.
#pragma once

#include <cstdint>

#include "engine/model/text/text_editing_components.h"

namespace qor::editor {

struct TextRangeView;

struct TextCallRange {
  // The call's editing state: its selection is [start, end] and its caret
  // stands at the start. A copy; the block's own state is not changed.
  text::TextEditingState state;
  // The selection as it stood before the bounds were applied.
  text::GraphemeRange resolvedSelection;

  std::int32_t start() const { return state.selectionRange.from; }
  std::int32_t end() const { return state.selectionRange.to; }
  // An empty range at the start of the resolved selection: the caret of the
  // edit, or the position the host named when it gave no other bound.
  bool isCaretOfSelection() const { return start() == end() && start() == resolvedSelection.from; }
};

// Resolves `from` and `to` against the edit state the context holds. An
// edit state whose indices lie past the text (the text changed outside the
// editor) is clamped for this call, with a warning on standard output.
TextCallRange resolveTextCallRange(const TextRangeView& context, std::int32_t from, std::int32_t to);

}  // namespace qor::editor
