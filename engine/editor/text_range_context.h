// What every edit of a range of a text block's text starts from: the
// checked block, a copy of its text component and the grapheme boundaries
// that host indices refer to, and the steps such an edit ends with.
//
// `graphemeBoundaries` holds the byte offsets where a grapheme cluster starts,
// then the text's byte length: it starts at 0, ascends, and has one entry more
// than the text has clusters (the empty text has just 0). Offsets strictly
// inside a "{{ … }}" variable placeholder are left out, so a placeholder is
// one unit. A host index i is valid when 0 ≤ i ≤ maxGraphemeIndex().
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/fwd.h"
#include "engine/ecs/entity.h"
#include "engine/entities/up_to_date.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/result/result.h"

namespace qor::editor {

struct TextRangeContext {
  ecs::Entity block = ecs::nullEntity;
  designblocks::Text text;  // a copy; write changes back with commitText
  std::vector<std::int32_t> graphemeBoundaries;
  // The block's text edit state while it is edited as text (a copy).
  std::optional<text::TextEditingState> editingState;
  std::int32_t maxGraphemeIndex() const { return static_cast<std::int32_t>(graphemeBoundaries.size()) - 1; }
  std::int32_t byteAt(std::int32_t index) const { return graphemeBoundaries[static_cast<std::size_t>(index)]; }
};

// The boundaries of a text, as above; uses the text service when the engine
// has one, else code point boundaries.
std::vector<std::int32_t> textGraphemeBoundaries(core::ServiceRegistry& services, const std::string& text);

// The block checks of a text call: unknown, then the scope when not empty,
// then not a text block.
std::optional<Error> checkTextBlock(core::ServiceRegistry& services, ecs::Entity block, const std::string& scope);

// Reads the block's text after the pass that `fresh` witnesses (a system may
// have changed the text, its edit state or ended the block) and checks the
// range: a `from` ≥ 0 above the last index, or a `to` ≥ 0 below `from` or
// above the last index, is refused before anything is sliced. Where a text
// call asks for that pass: text_call_start.h.
Result<TextRangeContext> readTextRange(const entities::UpToDate& fresh, core::ServiceRegistry& services,
                                       ecs::Entity block, std::int32_t from, std::int32_t to);
// The block checks and the range checks over the text as it is stored, with
// no pass: for an edit that reads nothing the systems derive, such as new
// text put in place of a range, and for a change that the property
// synchronisation replays inside its own pass.
Result<TextRangeContext> prepareStoredTextRange(core::ServiceRegistry& services, ecs::Entity block, std::int32_t from,
                                                std::int32_t to, const std::string& scope);

// Writes the context's text component back to the block (an update event)
// and tags the block edited. A change of its runs' colours alone
// (`coloursOnly`) may leave the block's layout for a later pass
// (designblocks::noteTextCallChange).
void commitText(core::ServiceRegistry& services, const TextRangeContext& context, bool coloursOnly = false);

// Gives the block the colour where getTextBlockColor reads it: its own fill
// colour, else its solid fill's colour.
void setTextBlockColor(ecs::Registry& scene, ecs::Entity block, const types::Color& color);

// The dpi of the root scene when it exchanges font sizes in pixels (a finite
// dpi above zero only); none when sizes pass unchanged in points.
std::optional<float> textPixelFontDpi(core::ServiceRegistry& services);

// Hands a change made with both bounds open to the blocks whose text style
// is synchronised with this one: under "caption/<key>" for a caption block,
// else "text/<key>". `redo` repeats the change on another block.
void markTextStyleSynced(core::ServiceRegistry& services, ecs::Entity block, const std::string& key,
                         std::function<void(ecs::Entity)> redo);

}  // namespace qor::editor
