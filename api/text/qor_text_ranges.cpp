// Changing and reading ranges of a text block's text from the host: replace,
// remove, and the colour of a range.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/qor.h"
#include "api/base/qor_helpers.h"
#include "api/base/qor_services.h"
#include "api/text/qor_text_context.h"
#include "api/text/qor_text_editing_style.h"
#include "api/text/qor_text_range_scan.h"
#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/text_document_typefaces.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/editor/text/text_editing_style.h"
#include "engine/editor/text/text_range_edits.h"
#include "engine/editor/text/text_runs.h"
#include "engine/editor/text/text_typed_style.h"
#include "engine/entities/entities_service.h"
#include "engine/text/emoji_variation_selectors.h"
#include "engine/text/text_service.h"

namespace qor {

namespace {

using designblocks::Text;
using designblocks::TextRunProps;
using textrange::RangeScan;
using textrange::scanRuns;

// Gives the bytes [start, end) the props of `style` (positions aside).
void restyleBytes(Text& text, std::int32_t start, std::int32_t end, const TextRunProps& style) {
  // The loop restyles whole runs, so the runs are cut at both bounds first. For the range [3, 6),
  // a run [0, 10) has to become [0, 3), [3, 6) and [6, 10), or bytes outside the range would
  // change style too.
  editor::splitTextRunAt(text, start);
  editor::splitTextRunAt(text, end);
  for (TextRunProps& run : text.textRuns) {
    // A run that only touches the range shares no byte with it: for [3, 6), both [0, 3) and [6,
    // 10) are skipped.
    if (run.runEnd <= start || run.runStart >= end) continue;
    // `style` carries the positions of the run it was copied from, so each run gets its own copy
    // with its own bounds put back. Without that, the runs would overlap.
    TextRunProps styled = style;
    styled.runStart = run.runStart;
    styled.runEnd = run.runEnd;
    run = std::move(styled);
  }
  // The cuts and the new style can leave neighbours that differ in position only; they are joined
  // again.
  editor::mergeEqualTextRuns(text);
}

// With both bounds open, the colour reaches the synchronised blocks: their
// text, and their fill colour whatever kind of block they are.
void markColorSynced(QOR& api, Block block, const types::Color& color, std::int32_t from, std::int32_t to) {
  // One given bound is enough to stop here. The callback below relies on that: it calls
  // setTextColor with 0 as `from`, so the nested call returns at this line and does not start
  // another round.
  if (from >= 0 || to >= 0) return;
  auto& entities = servicesOf(api).get<entities::SceneEntitiesService>();
  designblocks::DesignBlockUtils::markSyncedPropertyDirty(
      entities, toEntity(block), "fill/solid/color", [&api, color, to](core::ServiceRegistry&, ecs::Entity target) {
        const auto other = static_cast<Block>(ecs::toIntegral(target));
        (void)api.setTextColor(other, color, 0, to);
        // Runs whether or not setTextColor accepted the target, as its result is dropped. This is
        // how a block without text still gets the colour.
        setTextBlockColor(api, other, color);
      });
}

// Text put at the caret of the edit, or over its selection, takes the
// pending editing style as typed text does (a style chosen at the caret
// reaches it). Elsewhere the pending style belongs to another position.
void styleTextPutAtEditCaret(QOR& api, editor::TextRangeContext& context, std::int32_t from, std::int32_t to, std::int32_t at,
                             std::int32_t length) {
  if (!context.editingState) return;
  const text::TextEditingState& edit = *context.editingState;
  // The selection must be empty and the caret exactly at the insertion point. With the caret at 5
  // and the selection 5 to 5, text put in at 5 counts; with 2 to 5 selected it does not.
  const bool atCaret = from == to && edit.selectionRange.from >= edit.selectionRange.to && from == edit.cursorPosition;
  // Only an exact match counts: with 2 to 5 selected, replacing 2 to 5 takes the pending style,
  // replacing 2 to 4 does not.
  const bool overSelection =
      from < to && edit.selectionRange.from == from && edit.selectionRange.to == to;
  if (!atCaret && !overSelection) return;
  auto& registry = servicesOf(api).get<entities::SceneEntitiesService>().registry;
  const auto* pending = registry.tryGet<text::SelectedTextEditingStyle>(context.block);
  auto* assets = servicesOf(api).getService<assets::AssetRegistry>();
  if (pending == nullptr || assets == nullptr) return;
  // `from` is a grapheme index, while `at` and `length` are bytes of the text after the insertion;
  // the two units must not be mixed up.
  const auto patch = editor::insertedTextStylePatch(*assets, *pending, context.text,
                                                    getTextBlockColor(api, toBlock(context.block)), from,
                                                    context.graphemeBoundaries(), at, length);
  if (patch) editor::applyTextRunPropsToRange(context.text, *patch);
}

}  // namespace

// Erases the range and inserts the new text in one edit of the stored text, committed once at the
// end. The length checks all come before the erase, so a call refused for its length has removed
// nothing.
QORResult<void> QORTextApi::replaceText(Block block, const std::string& newText, std::int32_t from, std::int32_t to) {
  // The new text holds at least what is put in: a text too long alone goes
  // before anything is read.
  if (auto error = checkTextLength(facade(), newText.size())) return std::move(*error);
  if (auto error = checkStoredString(facade(), "text/text", newText)) return std::move(*error);
  // The text as stored: putting text in place runs no systems.
  auto prepared = editor::prepareStoredTextRange(servicesOf(facade()), toEntity(block), from, to, "text/edit");
  if (!prepared.hasValue()) return prepared.error();
  editor::TextRangeContext& context = prepared.value();
  auto* textService = servicesOf(facade()).getService<text::ITextService>();
  // The lengths and offsets below are taken from this text, not from `newText`, because the
  // sanitising may change its size. Without a text service the text goes in as given.
  const std::string text =
      textService != nullptr ? utils::sanitizeEmojiVariationSelectors(*textService, newText) : newText;
  // `to` is settled first, since it depends on whether `from` was open. Bounds 4 and -1 insert at
  // 4 and replace nothing, -1 and -1 replace the whole text, and -1 and 3 replace 0 to 3.
  if (to < 0) to = from >= 0 ? from : context.maxGraphemeIndex();
  if (from < 0) from = 0;
  const std::int32_t start = context.byteAt(from);
  const std::int32_t end = context.byteAt(to);
  Text& component = context.text;
  // The size after the edit: 10 bytes stored, bytes 2 to 5 replaced by 4 new ones, gives 10 - 3 +
  // 4 = 11. An `end` below `start` counts as nothing removed, which keeps the unsigned sum from
  // going wrong.
  const std::size_t length = component.text.size() - std::size_t(std::max(0, end - start)) + text.size();
  if (auto error = checkTextLength(facade(), length)) return std::move(*error);
  // The text as a document writes it, its escapes counted.
  const std::string_view kept(component.text);
  // The views point into the stored string, so they are used up before the erase changes it. The
  // tail starts at the larger bound, so no kept byte is counted twice.
  const std::string_view pieces[] = {kept.substr(0, std::size_t(start)), text,
                                     kept.substr(std::size_t(std::max(start, end)))};
  if (auto error = checkWrittenLength(facade(), "text/text", pieces)) return std::move(*error);

  // Text that replaces a range keeps the style the range started with;
  // inserted text takes the style of the run on its left.
  std::optional<TextRunProps> replacedStyle;
  // Read before the erase, which may remove the very run that holds the style, and kept as a copy
  // for the same reason.
  if (start < end) {
    const std::int32_t run = editor::findTextRunAt(component, start);
    if (run >= 0) replacedStyle = component.textRuns[static_cast<std::size_t>(run)];
  }
  // Comes before the pending style is worked out, because that step reads the block's colour.
  if (auto color = editor::eraseTextBytes(component, start, end - start)) setTextBlockColor(facade(), block, *color);
  // The steps below use the offset given back here for the new text, not `start`.
  const std::int32_t at = editor::insertTextBytes(component, start, text);
  // With no runs left the text shows the block's own style, and with no new text there are no
  // bytes to restyle.
  if (replacedStyle && !component.textRuns.empty() && !text.empty()) {
    restyleBytes(component, at, at + static_cast<std::int32_t>(text.size()), *replacedStyle);
  }
  // Follows the restyling, so that a pending style chosen in the edit wins over the style of the
  // replaced text.
  styleTextPutAtEditCaret(facade(), context, from, to, at, static_cast<std::int32_t>(text.size()));
  commitText(facade(), context);
  // The edit may have dropped the last run that named a typeface, so this waits until the text is
  // committed.
  designblocks::removeUnusedDocumentTypefaces(servicesOf(facade()));
  return {};
}

// An open `to` means the end of the text here, unlike in replaceText: bounds 2 and -1 remove
// everything from 2 on, and -1 and -1 empty the text.
QORResult<void> QORTextApi::removeText(Block block, std::int32_t from, std::int32_t to) {
  auto prepared = validateAndPrepareForTextAPI(facade(), block, from, to, "text/edit");
  if (!prepared.hasValue()) return prepared.error();
  editor::TextRangeContext& context = prepared.value();
  // Open bounds are the text's ends, also while the block is being edited.
  std::int32_t first = from >= 0 ? from : 0;
  const std::int32_t last = to >= 0 ? to : context.maxGraphemeIndex();
  // An empty range removes the grapheme before it, as Backspace does.
  if (first == last) {
    // Nothing stands before index 0, so the call succeeds without a commit. An empty text with
    // open bounds ends here as well.
    if (first == 0) return {};
    first -= 1;
  }
  // Bytes are looked up only after the step back, which counts graphemes. An empty range at 3
  // becomes 2 to 3 and removes all bytes of that grapheme, where a step of one byte could cut a
  // character.
  const std::int32_t start = context.byteAt(first);
  const std::int32_t end = context.byteAt(last);
  if (auto color = editor::eraseTextBytes(context.text, start, end - start)) setTextBlockColor(facade(), block, *color);
  commitText(facade(), context);
  designblocks::removeUnusedDocumentTypefaces(servicesOf(facade()));
  return {};
}

// Puts the colour into the editing style first, then carries that style over to the runs of the
// range. An empty range changes no run, so there the style alone holds the colour for what is
// typed next, unless the whole text is empty.
QORResult<void> QORTextApi::setTextColor(Block block, const types::Color& given, std::int32_t from, std::int32_t to) {
  if (auto error = hasInvalidColorRange(facade(), given)) return std::move(*error);
  // The style, the runs, the block and the synchronised blocks all get this value rather than
  // `given`, so they agree.
  const types::Color color = keptColor(given);
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "fill/change");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  const editor::TextCallRange range = editor::resolveTextCallRange(context, from, to);
  const std::int32_t first = range.start();
  const std::int32_t last = range.end();
  // The style is prepared for this range before the colour goes in, so the change lands on a style
  // that fits the range.
  prepareTextEditingStyle(facade(), context, range, false);
  const text::SelectedTextEditingStyle style =
      changeTextEditingStyle(facade(), block, [&](text::SelectedTextEditingStyle& changed) { changed.color = color; });
  if (first >= last) {
    // An empty text shows the colour typing would use; the block keeps it,
    // so that a saved document gives it back.
    if (storedText(facade(), context).text.empty()) setTextBlockColor(facade(), block, color);
    // An empty range can still come from two open bounds, as with an empty text, so the
    // synchronised blocks are reached on this path too.
    markColorSynced(facade(), block, color, from, to);
    return {};
  }
  auto& assets = servicesOf(facade()).get<assets::AssetRegistry>();
  editStoredText(facade(), context, [&](Text& text) {
    editor::applyEditingStyleToTextRange(assets, style, first, last, context.graphemeBoundaries(), false, false, true,
                                         text);
  });
  markColorSynced(facade(), block, color, from, to);
  return {};
}

QORResult<std::vector<types::Color>> QORTextApi::getTextColors(Block block, std::int32_t from, std::int32_t to) {
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  const designblocks::Text& stored = storedText(facade(), context);
  // An empty text shows the colour typing would use.
  const editor::TextCallRange range = editor::resolveTextCallRange(context, from, to);
  // Holds for an empty text and for a bare caret in an edit, but only when both bounds are open: 0
  // and -1 on an empty text go on to the scan. Without a style the scan answers as well.
  if (from < 0 && to < 0 && context.byteAt(range.start()) == context.byteAt(range.end())) {
    auto& registry = servicesOf(facade()).get<entities::SceneEntitiesService>().registry;
    if (const auto* style = registry.tryGet<text::SelectedTextEditingStyle>(toEntity(block))) {
      return std::vector<types::Color>{style->color};
    }
  }
  // Runs without a colour do not count as covering text. In a 10 byte text where only [0, 4) is
  // red, 4 of 10 bytes are covered, so the block's colour follows red; were only [4, 10) red, it
  // would come first.
  RangeScan<types::Color> scan =
      scanRuns<types::Color>(context, stored, from, to, [](const TextRunProps& run) { return run.color; });
  // A listed block colour stays where a run listed it.
  if (scan.needsDefault) scan.addDefault(getTextBlockColor(facade(), block));
  // A member of a local is not moved by a plain return, so the move is spelled out to spare a
  // copy.
  return std::move(scan.values);
}

QORResult<void> QORTextApi::setTextCase(Block block, text::TextCase textCase, std::int32_t from, std::int32_t to) {
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "text/character");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  const editor::TextCallRange range = editor::resolveTextCallRange(context, from, to);
  prepareTextEditingStyle(facade(), context, range, false);
  // The style has to carry the case as well, so that text typed next in the range gets it.
  changeTextEditingStyle(facade(), block, [&](text::SelectedTextEditingStyle& style) { style.textCase = textCase; });
  editRunsOfRange(facade(), context, context.byteAt(range.start()), context.byteAt(range.end()),
                  [textCase](TextRunProps& run) { run.textCase = textCase; });
  // As with the colour, the callback passes 0 as `from`, so the nested call fails this test and
  // does not spread the change again.
  if (from < 0 && to < 0) {
    markTextStyleSynced(facade(), block, "typeface",
                        [this, textCase, to](Block other) { (void)setTextCase(other, textCase, 0, to); });
  }
  return {};
}

QORResult<std::vector<text::TextCase>> QORTextApi::getTextCases(Block block, std::int32_t from, std::int32_t to) {
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  // Each run gives a case, so the default is needed only for bytes without a run, a text without
  // runs, or an empty range that no run meets.
  RangeScan<text::TextCase> scan = scanRuns<text::TextCase>(
      context, storedText(facade(), context), from, to,
      [](const TextRunProps& run) { return std::optional(run.textCase); });
  if (scan.needsDefault) scan.addDefault(text::TextCase::Normal);
  return std::move(scan.values);
}

QORResult<void> QORTextApi::setTextKerning(Block block, float kerning, std::int32_t from, std::int32_t to) {
  // Refuses NaN and the infinities before the block is looked at, so none of them reaches a run.
  if (!std::isfinite(kerning)) return Error(ErrorId::BLOCK_TEXT_INVALID_KERNING);
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "text/character");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  const editor::TextCallRange range = editor::resolveTextCallRange(context, from, to);
  prepareTextEditingStyle(facade(), context, range, false);
  // Kerning is written to the runs alone; this method does not put it into the editing style or
  // pass it to synchronised blocks.
  editRunsOfRange(facade(), context, context.byteAt(range.start()), context.byteAt(range.end()),
                  [kerning](TextRunProps& run) { run.kerning = kerning; });
  return {};
}

QORResult<std::vector<float>> QORTextApi::getTextKernings(Block block, std::int32_t from, std::int32_t to) {
  auto prepared = validateAndPrepareForTextRunsAPI(facade(), block, from, to, "");
  if (!prepared.hasValue()) return prepared.error();
  const editor::TextRangeView& context = prepared.value();
  RangeScan<float> scan = scanRuns<float>(context, storedText(facade(), context), from, to,
                                          [](const TextRunProps& run) { return std::optional(run.kerning); });
  // Zero stands in only when no run gave a value. Unlike getTextCases, a partly covered range adds
  // nothing: a run of 0.5 on [0, 4) of the range [0, 10) gives just 0.5.
  if (scan.values.empty()) scan.values.push_back(0.0f);
  return std::move(scan.values);
}

}  // namespace qor
