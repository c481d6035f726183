// Text editing records: the command records of the text editing commands
// and the style of the current selection. Owed by the text area (the text
// editing system and the text API): until it is built these are the plain
// records, and the selection style holds only its reflected fields.
#pragma once

#include <cstdint>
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

// The state of the text edit mode (a plain record until it is built).
struct TextEditingState {};

}  // namespace qor::text
