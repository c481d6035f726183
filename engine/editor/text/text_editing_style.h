// The editing style of a text block: the style the editor shows for the
// selection or caret of the edit and gives to text typed next, taken from
// the run under it.
//
// The run that gives the style: for a caret at grapheme c, the run holding
// grapheme max(c - 1, 0) (the grapheme left of the caret, so at a boundary
// between runs the left run wins); for a selection [from, to), the run
// holding grapheme `from`. A byte no run holds gives the block's own style.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ecs/fwd.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/text/text_editing_components.h"

namespace qor::assets {
class AssetRegistry;
}

namespace qor::editor {

// The block's own text colour: its fill colour, else its solid fill's
// colour, else opaque black.
types::Color getTextBlockColor(const ecs::Registry& scene, ecs::Entity block);

// The style of run `runIndex` of the text, or of the block alone for -1:
// its colour (else `blockColor`), size, case and decoration, and the
// weight, slant and typeface of its font as the document's typeface lists
// it (400, upright and no typeface when the font is not listed).
text::SelectedTextEditingStyle makeEditingStyleForRun(assets::AssetRegistry& assets, std::int32_t runIndex,
                                                      const designblocks::Text& text, const types::Color& blockColor);

// The style text typed at the caret (a grapheme index) would take.
text::SelectedTextEditingStyle getEditingStyleAtCursor(assets::AssetRegistry& assets, std::int32_t caret,
                                                       const designblocks::Text& text, const types::Color& blockColor,
                                                       const std::vector<std::int32_t>& graphemeOffsets);

// Brings the block's SelectedTextEditingStyle up to date for the state's
// selection or caret. A style recorded for exactly that range or caret (its
// `range` set and matching) stays, so a style chosen at a caret reaches the
// text typed there next.
void getSelectedTextEditingStyle(ecs::Registry& scene, assets::AssetRegistry& assets, ecs::Entity block,
                                 const text::TextEditingState& state,
                                 const std::vector<std::int32_t>& graphemeOffsets);

// Writes the chosen parts of the style onto the runs of the grapheme range
// [from, to) of `graphemeOffsets` (nothing for an empty or reversed range):
// with `withFontSize` its size, with `withFont` the font its typeface has
// for its weight and slant (with the typeface; the runs keep their own font
// when the typeface has none), with `withColor` its colour.
void applyEditingStyleToTextRange(assets::AssetRegistry& assets, const text::SelectedTextEditingStyle& style,
                                  std::int32_t from, std::int32_t to,
                                  const std::vector<std::int32_t>& graphemeOffsets, bool withFontSize, bool withFont,
                                  bool withColor, designblocks::Text& text);

}  // namespace qor::editor
