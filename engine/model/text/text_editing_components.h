// Text editing records: the command records of the text editing commands,
// the state of the text edit mode and the style of the current selection
// (which holds only its reflected fields so far).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/types/color.h"

namespace qor::text {

// The weight of a text run (100 thin to 900 black).
enum class FontWeight : std::uint16_t {};

struct SelectedTextEditingStyle {
  types::Color color;
  FontWeight fontWeight{400};
  bool italic = false;
  std::string typeface;
  bool operator==(const SelectedTextEditingStyle&) const = default;
};

// Requests without data: their presence on a command entity is the request.
struct GetSelectedText {};
struct SelectAllText {};
struct IsCursorInCompositionRange {};
struct GetTextCursorPosition {};
struct GetCompositionRange {};
struct CompositionStart {};
struct CompositionEnd {};

// The input method's current composition and the cursor within it.
struct CompositionUpdate {
  std::string value;
  unsigned int cursorPosition = 0;
  bool operator==(const CompositionUpdate&) const = default;
};

// A range of grapheme boundary indices of a block's shaped text.
struct GraphemeRange {
  std::int32_t from = 0;
  std::int32_t to = 0;
  bool operator==(const GraphemeRange&) const = default;
};

// The state of the text edit mode, on the text block being edited. Every
// position is a grapheme boundary index of the block's shaped text (0 to the
// number of its boundaries - 1). While `pendingCursorByteOffset` is set it,
// not `cursorPosition`, defines the caret: a text change records the caret
// as a byte offset, and the next pass of the text edit system turns it into
// an index of the rebuilt boundaries. `selectionRange` is ordered; there is a
// selection only when from < to.
struct TextEditingState {
  std::int32_t cursorPosition = 0;
  std::optional<std::int32_t> pendingCursorByteOffset;
  std::int32_t preferredColumn = -1;
  std::int32_t caretLineIndex = 0;
  GraphemeRange selectionRange;
  std::optional<GraphemeRange> compositionRange;
  bool operator==(const TextEditingState&) const = default;
};

// Commands that engine code creates with the record itself (no command key).
struct SetSelectionRange {
  std::int32_t from = 0;  // -1: the start of the text
  std::int32_t to = 0;    // -1: the end of the text
};
struct SetCursorPosition {
  std::int32_t cursorPosition = 0;
};
struct CompositionSetRange {
  std::int32_t from = 0;
  std::int32_t to = 0;
};

}  // namespace qor::text
