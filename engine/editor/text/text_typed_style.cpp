/*
 * Turns the style pending at the caret into a run patch for newly inserted bytes. It reads the
 * style the text already shows at the caret, gives up when nothing differs, and otherwise fills
 * the patch from the pending style and limits it to the inserted bytes.
 */
#include "engine/editor/text/text_typed_style.h"

#include "engine/editor/text/text_editing_style.h"
#include "engine/editor/text/typeface_fonts.h"
#include "engine/model/text/text_decoration.h"

namespace qor::editor {

std::optional<designblocks::TextRunProps> insertedTextStylePatch(assets::AssetRegistry& assets,
                                                                const text::SelectedTextEditingStyle& pending,
                                                                const designblocks::Text& text,
                                                                const types::Color& blockColor, std::int32_t caret,
                                                                const std::vector<std::int32_t>& graphemeOffsets,
                                                                std::int32_t at, std::int32_t length) {
  if (length <= 0) return std::nullopt;
  const text::SelectedTextEditingStyle atCaret = getEditingStyleAtCursor(assets, caret, text, blockColor, graphemeOffsets);
  // Style equality leaves the size out; a size chosen at the caret counts.
  const bool sizeChosen = pending.fontSize > 0.0f && pending.fontSize != atCaret.fontSize;
  if (pending == atCaret && !sizeChosen) return std::nullopt;
  designblocks::TextRunProps patch;
  if (sizeChosen) patch.fontSize = pending.fontSize;
  patch.color = pending.color;
  // The lookup wants the exact weight and slant. Without a match both font and typeface stay
  // unset, so applyTextRunPropsToRange leaves the run's own pair alone.
  if (const auto font =
          findFontForStyle(assets, pending.typeface, static_cast<std::uint16_t>(pending.fontWeight), pending.italic)) {
    patch.font = font->uri;
    patch.typeface = pending.typeface;
  }
  patch.textCase = pending.textCase;
  text::setDecoration(patch, pending.decoration);
  // These are byte positions, unlike the caret: 3 bytes inserted at 4 give [4,7).
  patch.runStart = at;
  patch.runEnd = at + length;
  return patch;
}

}  // namespace qor::editor
