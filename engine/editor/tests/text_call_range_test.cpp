// The range a text call acts on: the host's bounds completed by the edit's
// selection or caret, with a stale edit state clamped for the call only.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/editor/text/text_call_range.h"
#include "engine/editor/text/text_range_context.h"
#include "engine/model/text/text_editing_components.h"

namespace qor::editor {
namespace {

// "abcdefg": seven graphemes, boundaries 0 to 7.
TextRangeContext sevenGraphemes(std::optional<text::TextEditingState> editing) {
  TextRangeContext context;
  // No scene exists here, so the handle is a bare number that stands for no live entity.
  context.block = static_cast<ecs::Entity>(42);
  context.text.text = "abcdefg";
  // Seven graphemes need eight entries. The last one, 7, is the end of the text and the limit that
  // stale positions are clamped to.
  context.graphemes = std::make_shared<const std::vector<std::int32_t>>(std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7});
  context.editingState = editing;
  return context;
}

// Equal from and to mean a bare caret. Nothing is clamped here, so a test can build a state that
// reaches past the text.
text::TextEditingState rangeTestEditState(std::int32_t from, std::int32_t to, std::int32_t caret) {
  text::TextEditingState state;
  state.selectionRange = {from, to};
  state.cursorPosition = caret;
  return state;
}

TEST(TextEditingRangeTest, BoundsAreCompletedByTheEditSelectionOrCaret) {
  struct Case {
    const char* name;
    std::optional<text::TextEditingState> state;
    // -1 leaves that bound open.
    std::int32_t from, to;
    // The resolved selection is what the edit state alone stands for. Given bounds do not narrow
    // it, but a caret counts as the whole text when both bounds are open.
    text::GraphemeRange expected, resolvedSelection;
  };
  // Completed bounds are not put in order. In the last row the caret 12 is clamped to 7 and fills
  // the open from, the given to stays 3, and the result is the reversed {7, 3}.
  const std::vector<Case> cases = {
      {"not edited, open", std::nullopt, -1, -1, {0, 7}, {0, 7}},
      {"not edited, from only", std::nullopt, 3, -1, {3, 7}, {0, 7}},
      {"not edited, to only", std::nullopt, -1, 2, {0, 2}, {0, 7}},
      {"selection, open", rangeTestEditState(2, 5, 2), -1, -1, {2, 5}, {2, 5}},
      {"selection, from given", rangeTestEditState(2, 5, 5), 0, -1, {0, 5}, {2, 5}},
      {"selection, to before it", rangeTestEditState(2, 5, 2), -1, 1, {2, 1}, {2, 5}},
      {"caret, open: whole text", rangeTestEditState(0, 0, 4), -1, -1, {0, 7}, {0, 7}},
      {"caret completes to", rangeTestEditState(0, 0, 1), -1, 3, {1, 3}, {1, 1}},
      {"caret completes from", rangeTestEditState(0, 0, 4), 2, -1, {2, 4}, {4, 4}},
      {"caret, both given", rangeTestEditState(0, 0, 4), 6, 6, {6, 6}, {4, 4}},
      {"stale state clamped", rangeTestEditState(5, 9, 9), -1, -1, {5, 7}, {5, 7}},
      {"stale caret clamped", rangeTestEditState(9, 9, 12), -1, 3, {7, 3}, {7, 7}},
  };
  for (const Case& c : cases) {
    const TextCallRange range = resolveTextCallRange(sevenGraphemes(c.state), c.from, c.to);
    EXPECT_EQ(range.state.selectionRange, c.expected) << c.name;
    EXPECT_EQ(range.resolvedSelection, c.resolvedSelection) << c.name;
    // The caret moves to the start of the resulting range, wherever it stood before: the row with
    // caret 5 and from 0 ends at 0.
    EXPECT_EQ(range.state.cursorPosition, c.expected.from) << c.name;
  }
}

TEST(TextEditingRangeTest, TheBlocksOwnStateIsNotChanged) {
  const TextRangeContext context = sevenGraphemes(rangeTestEditState(5, 9, 9));
  (void)resolveTextCallRange(context, 1, 2);
  // A clamp written back to the context would show here as {5, 7}.
  EXPECT_EQ(context.editingState->selectionRange, (text::GraphemeRange{5, 9}));
  EXPECT_EQ(context.editingState->cursorPosition, 9);
}

}  // namespace
}  // namespace qor::editor
