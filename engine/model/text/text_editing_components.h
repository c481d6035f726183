// Text editing records: the command records of the text editing commands,
// the state of the text edit mode and the style of the current selection
// (reflected with its colour, weight, slant and typeface).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/ecs/storage.h"
#include "engine/model/text/font_weight.h"
#include "engine/model/text/text_decoration.h"
#include "engine/model/text/text_enums.h"
#include "engine/types/color.h"

namespace qor::text {

// The one style the editor shows for the current selection or caret and
// gives to text typed next. Two styles are equal when they look the same:
// the font size and the range the style was recorded for do not count.
struct SelectedTextEditingStyle {
  types::Color color;
  FontWeight fontWeight{400};
  bool italic = false;
  float fontSize = 0.0f;
  // The selection (from, to) or caret (from = to) the style was changed
  // for; it stays while that range or caret does.
  std::optional<std::pair<std::int32_t, std::int32_t>> range;
  TextCase textCase = TextCase::Normal;
  TextDecorationConfig decoration;
  std::string typeface;
  bool operator==(const SelectedTextEditingStyle& other) const {
    return color == other.color && fontWeight == other.fontWeight && italic == other.italic &&
           textCase == other.textCase && decoration == other.decoration && typeface == other.typeface;
  }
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

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::text::SelectedTextEditingStyle>;
extern template class qor::ecs::Storage<qor::text::TextEditingState>;
