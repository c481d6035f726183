// The text cursor of the text edit mode as a host reads and moves it, and
// the ink boxes of a text block's characters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"
#include "engine/types/character_ink_box.h"

namespace qor::editor {

// The selection of the block being edited as text, or its caret at both
// ends; nothing while no block is edited.
std::optional<std::array<std::int32_t, 2>> textCursorRange(core::ServiceRegistry& services);

// Asks the text edit for the selection [from, to] (grapheme indices, -1 for
// an open end: from the start, to the end; both open select everything). An
// end past the text is clamped to it. "BLOCK.TEXT_NO_BLOCK_BEING_EDITED"
// while no block is edited; negative or reversed ranges are refused.
Result<void> setTextCursorRange(core::ServiceRegistry& services, std::int32_t from, std::int32_t to);

// Where the editor shows the caret, in screen points.
glm::vec2 textCursorScreenPosition(core::ServiceRegistry& services);

// The ink boxes of the characters of [from, to) (open ends from the edit's
// selection, else the whole text) in global coordinates: x, y, width,
// height and baseline, all zero for a character without ink. Text on a path
// gives the glyphs' ink where the path places them. The checks and the one
// pass of a text call (startLaidOutTextCall), whose witness the read of the
// laid-out text takes; "BLOCK.ENTITY_NOT_LAID_OUT" before the text was
// shaped.
Result<std::vector<types::CharacterInkBox>> textCharacterInkBoxes(core::ServiceRegistry& services, ecs::Entity block,
                                                                  std::int32_t from, std::int32_t to);

}  // namespace qor::editor
