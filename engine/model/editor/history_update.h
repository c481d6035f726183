// What happened to the history, as its subscribers are told.
#pragma once

#include <cstdint>

namespace qor::editor {

// The active history buffer changed, or another history buffer became the
// active one.
enum class HistoryUpdate : std::uint8_t { Changed = 0, Activated = 1 };

}  // namespace qor::editor
