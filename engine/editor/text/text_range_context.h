// What every edit of a range of a text block's text starts from: the
// checked block, the grapheme boundaries that host indices refer to and a
// copy of its text component (or, for a change of its runs alone, the text
// where the block keeps it), and the steps such an edit ends with.
//
// `graphemeBoundaries()` holds the byte offsets where a grapheme cluster starts,
// then the text's byte length: it starts at 0, ascends, and has one entry more
// than the text has clusters (the empty text has just 0). Offsets strictly
// inside a "{{ … }}" variable placeholder are left out, so a placeholder is
// one unit. A host index i is valid when 0 ≤ i ≤ maxGraphemeIndex().
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

using GraphemeTable = std::shared_ptr<const std::vector<std::int32_t>>;

// The block of a text call and what it reads besides the text.
struct TextRangeView {
  ecs::Entity block = ecs::nullEntity;
  GraphemeTable graphemes;  // never null in a checked range
  // The block's text edit state while it is edited as text (a copy).
  std::optional<text::TextEditingState> editingState;
  const std::vector<std::int32_t>& graphemeBoundaries() const { return *graphemes; }
  std::int32_t maxGraphemeIndex() const { return static_cast<std::int32_t>(graphemes->size()) - 1; }
  std::int32_t byteAt(std::int32_t index) const { return (*graphemes)[static_cast<std::size_t>(index)]; }
};

struct TextRangeContext : TextRangeView {
  designblocks::Text text;  // a copy; write changes back with commitText
};

// The boundaries of a text, as above; uses the text service when the engine
// has one, else code point boundaries. The table of the text the last call
// read is kept (in the scene registry's context), so that calls one after
// another on a text that does not change share it rather than walk the
// whole text each.
GraphemeTable textGraphemeBoundaries(core::ServiceRegistry& services, const std::string& text);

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
// As readTextRange, for a call that changes the block's runs alone: its
// text is not copied (storedText reads it, editStoredText changes it), so
// that the call costs the runs it touches rather than the whole list.
Result<TextRangeView> readTextRangeView(const entities::UpToDate& fresh, core::ServiceRegistry& services,
                                        ecs::Entity block, std::int32_t from, std::int32_t to);
Result<TextRangeView> prepareStoredTextRangeView(core::ServiceRegistry& services, ecs::Entity block, std::int32_t from,
                                                 std::int32_t to, const std::string& scope);

// The text component of the view's block as the block keeps it.
const designblocks::Text& storedText(core::ServiceRegistry& services, const TextRangeView& view);

// Writes the context's text component back to the block (an update event)
// and tags the block edited; the block is laid out in the next pass.
void commitText(core::ServiceRegistry& services, const TextRangeContext& context);
// As commitText, with `edit` changing the style of the block's runs where
// the block keeps them (an update event as well), never its characters:
// such a change may leave the block's layout for a later pass
// (designblocks::noteTextCallChange).
void editStoredText(core::ServiceRegistry& services, const TextRangeView& view,
                    const std::function<void(designblocks::Text&)>& edit);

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
