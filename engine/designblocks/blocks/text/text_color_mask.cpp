/*
 * Tests the fill and the background separately against the masked colour; the background's
 * replacement colour is passed on, while the fill contributes only its masked flag to the
 * antialiasing choice.
 */
#include "engine/designblocks/blocks/text/text_color_mask.h"

#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/settings/color_masking.h"

namespace qor::designblocks {

MaskedTextLook maskTextColors(const ResolvedTextData& resolved, const std::optional<types::Color>& maskedColor) {
  const utils::ColorMaskResult fill = utils::applyColorMask(maskedColor, resolved.fillColor);
  const utils::ColorMaskResult background = utils::applyColorMask(maskedColor, resolved.backgroundColor);
  return {background.color, !fill.masked && !background.masked};
}

}  // namespace qor::designblocks
