// A text block in the masking pass of a colour-mask export: a fill or a
// background of the masked colour takes the text's antialiasing away, and
// a background of that colour is drawn white (the glyphs are masked as the
// drawing resolves their colours).
#pragma once

#include <optional>

#include "engine/types/color.h"

namespace qor::designblocks {

struct ResolvedTextData;

struct MaskedTextLook {
  // The background box's colour as drawn.
  types::Color backgroundColor;
  // Neither the fill nor the background is of the masked colour.
  bool antiAlias = true;
};

MaskedTextLook maskTextColors(const ResolvedTextData& resolved, const std::optional<types::Color>& maskedColor);

}  // namespace qor::designblocks
