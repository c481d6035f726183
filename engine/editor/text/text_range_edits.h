// Changing the characters of a text block while its runs and paragraph
// overrides follow the new text. Offsets are UTF-8 bytes of `Text::text`.
// The functions change the component only; callers signal its update and tag
// the block edited.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/types/color.h"

namespace qor::editor {

using designblocks::Text;

// Moves and resizes the runs after `byteCount` bytes were inserted (positive)
// or erased (negative) at `byteOffset`. Inserted bytes join the run that ends
// at or holds the offset (the first run at offset 0); erased bytes shrink
// every run they touch and emptied runs go. When no run is left, the old
// first run's font file and size become the block's own; its colour is
// returned so the caller can give it to the block's fill.
std::optional<types::Color> adjustTextRunsAfterEdit(Text& text, std::int32_t byteOffset, std::int32_t byteCount);

// Updates the paragraph overrides for the bytes [byteOffset, byteOffset +
// byteCount) about to be erased: the paragraphs they touch become one, which
// keeps the list style, level and alignment of the paragraph whose tail
// remains (never a line height); later paragraphs move down.
void mergeParagraphOverridesOnErase(Text& text, std::int32_t byteOffset, std::int32_t byteCount);

// Erases up to `byteCount` bytes at `byteOffset` (clipped to the text) with
// the runs and paragraph overrides following. Returns the colour the block
// takes when the whole text went (see adjustTextRunsAfterEdit).
std::optional<types::Color> eraseTextBytes(Text& text, std::int32_t byteOffset, std::int32_t byteCount);

// Inserts UTF-8 bytes at `byteOffset` (clamped to the text) with the runs
// following; returns the offset used.
std::int32_t insertTextBytes(Text& text, std::int32_t byteOffset, std::string_view inserted);

}  // namespace qor::editor
