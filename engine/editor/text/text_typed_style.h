// The style that text typed or inserted at the caret takes from the pending
// editing style (SelectedTextEditingStyle): the style chosen at a caret (bold
// switched on before typing, say) reaches the next typed text.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/types/color.h"

namespace qor::assets {
class AssetRegistry;
}

namespace qor::editor {

// The run patch for `length` bytes inserted at byte `at` of `text` when the
// pending style differs from the style the text shows at `caret` (the
// insertion point as a grapheme index of `graphemeOffsets`, the table from
// before the insertion): the style's colour, case and decoration, and its
// typeface with the font for its weight and slant when the typeface has one,
// and its size when that differs from the text's at the caret (a size chosen
// at the caret, which the caret's size query reports as the size typing
// uses). None when the styles and sizes are equal: the inserted text simply
// joins its run.
std::optional<designblocks::TextRunProps> insertedTextStylePatch(assets::AssetRegistry& assets,
                                                                const text::SelectedTextEditingStyle& pending,
                                                                const designblocks::Text& text,
                                                                const types::Color& blockColor, std::int32_t caret,
                                                                const std::vector<std::int32_t>& graphemeOffsets,
                                                                std::int32_t at, std::int32_t length);

}  // namespace qor::editor
