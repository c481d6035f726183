/*
 * Derives the editing style of a text block from the run under its caret or selection, and writes
 * a style back onto a range of runs. Grapheme indices become bytes through the boundary table, the
 * byte picks a run, and a colour, size or font the run leaves open comes from the block. The
 * result is stored on the block as a component and stays while its `range` matches the caret or
 * selection asked for. In the other direction, the chosen parts of a style become one patch run
 * that is applied to the text.
 */
#include "engine/editor/text/text_editing_style.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/ecs/registry.h"
#include "engine/editor/text/text_runs.h"
#include "engine/editor/text/typeface_fonts.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/solid_color_props.h"
#include "engine/model/designblocks/text_run_props.h"
#include "engine/model/types/component_values.h"

namespace qor::editor {

namespace {

// The first run holding the byte, or -1.
std::int32_t editingStyleRunAt(const designblocks::Text& text, std::int32_t byteOffset) {
  return findTextRunAt(text, byteOffset);
}

// Indices out of range are clamped and an empty table gives 0, so callers need not check first:
// with offsets {0, 1, 3}, index 9 gives 3 and -1 gives 0.
std::int32_t editingStyleByteOf(const std::vector<std::int32_t>& offsets, std::int32_t index) {
  if (offsets.empty()) return 0;
  return offsets[static_cast<std::size_t>(std::clamp<std::int32_t>(index, 0, std::int32_t(offsets.size()) - 1))];
}

}  // namespace

types::Color getTextBlockColor(const ecs::Registry& scene, ecs::Entity block) {
  if (const auto* color = scene.tryGet<types::FillColor>(block)) return color->value;
  if (const auto* fill = scene.tryGet<designblocks::Fill>(block)) {
    // The fill is an entity of its own, so its handle is checked before its components are read. A
    // fill that is gone or not solid falls through to black.
    if (scene.valid(fill->value)) {
      if (const auto* solid = scene.tryGet<designblocks::SolidColor>(fill->value)) return solid->value;
    }
  }
  return types::makeSRGBColor(0.0f, 0.0f, 0.0f, 1.0f);
}

text::SelectedTextEditingStyle makeEditingStyleForRun(assets::AssetRegistry& assets, std::int32_t runIndex,
                                                      const designblocks::Text& text, const types::Color& blockColor) {
  text::SelectedTextEditingStyle style;
  // A null run stands for the block alone; -1 and an index past the last run both end up here.
  const designblocks::TextRunProps* run =
      runIndex >= 0 && static_cast<std::size_t>(runIndex) < text.textRuns.size()
          ? &text.textRuns[static_cast<std::size_t>(runIndex)]
          : nullptr;
  style.color = run != nullptr && run->color ? *run->color : blockColor;
  style.fontSize = run != nullptr && run->fontSize ? *run->fontSize : text.fontSize;
  const auto takeFont = [&](const std::optional<assets::Font>& font, const std::string& typeface) {
    if (!font) return;
    style.typeface = typeface;
    style.fontWeight = text::FontWeight{font->weight};
    style.italic = font->style == 1;
  };
  if (run != nullptr && run->font) {
    takeFont(findFontByUri(assets, run->typeface, *run->font), run->typeface.empty() ? text.typeface : run->typeface);
  } else {
    // Weight and slant come from the block's font file here, while the typeface name is still the
    // run's when it has one.
    const std::string& typeface =
        run == nullptr ? text.typeface : (run->typeface.empty() ? text.typeface : run->typeface);
    takeFont(findFontByUri(assets, text.typeface, text.fontFileUri), typeface);
  }
  if (run != nullptr) {
    style.textCase = run->textCase;
    style.decoration = text::decorationOf(*run);
  }
  return style;
}

text::SelectedTextEditingStyle getEditingStyleAtCursor(assets::AssetRegistry& assets, std::int32_t caret,
                                                       const designblocks::Text& text, const types::Color& blockColor,
                                                       const std::vector<std::int32_t>& graphemeOffsets) {
  // With offsets {0, 1, 3, 4}, a caret at 2 looks up grapheme 1 at byte 1. A caret at 0 has
  // nothing to its left and uses grapheme 0.
  const std::int32_t byte = editingStyleByteOf(graphemeOffsets, std::max(caret - 1, 0));
  return makeEditingStyleForRun(assets, editingStyleRunAt(text, byte), text, blockColor);
}

void getSelectedTextEditingStyle(ecs::Registry& scene, assets::AssetRegistry& assets, ecs::Entity block,
                                 const text::TextEditingState& state,
                                 const std::vector<std::int32_t>& graphemeOffsets) {
  const auto* text = scene.tryGet<designblocks::Text>(block);
  if (text == nullptr) return;
  const bool selection = state.selectionRange.from < state.selectionRange.to;
  // A caret at 4 is keyed as {4, 4} and a selection as, say, {2, 5}, so one comparison covers
  // both.
  const std::pair<std::int32_t, std::int32_t> range =
      selection ? std::pair{state.selectionRange.from, state.selectionRange.to}
                : std::pair{state.cursorPosition, state.cursorPosition};
  if (const auto* kept = scene.tryGet<text::SelectedTextEditingStyle>(block); kept && kept->range == range) return;
  const types::Color blockColor = getTextBlockColor(scene, block);
  text::SelectedTextEditingStyle style =
      selection ? makeEditingStyleForRun(
                      assets, editingStyleRunAt(*text, editingStyleByteOf(graphemeOffsets, std::max(range.first, 0))),
                      *text, blockColor)
                : getEditingStyleAtCursor(assets, state.cursorPosition, *text, blockColor, graphemeOffsets);
  // The derived style is stored without setting `range`; the early return above serves styles
  // whose `range` was filled in.
  scene.emplaceOrReplace<text::SelectedTextEditingStyle>(block, std::move(style));
}

void applyEditingStyleToTextRange(assets::AssetRegistry& assets, const text::SelectedTextEditingStyle& style,
                                  std::int32_t from, std::int32_t to,
                                  const std::vector<std::int32_t>& graphemeOffsets, bool withFontSize, bool withFont,
                                  bool withColor, designblocks::Text& text) {
  if (to <= from) return;
  designblocks::TextRunProps patch = makeDefaultTextRun(text);
  patch.typeface = style.typeface;
  // With offsets {0, 1, 3, 4}, graphemes [1, 3) become bytes [1, 4).
  patch.runStart = editingStyleByteOf(graphemeOffsets, from);
  patch.runEnd = editingStyleByteOf(graphemeOffsets, to);
  if (withFontSize) patch.fontSize = style.fontSize;
  if (withFont) {
    const auto weight = static_cast<std::uint16_t>(style.fontWeight);
    if (auto font = findFontForStyle(assets, style.typeface, weight, style.italic)) patch.font = font->uri;
  }
  if (withColor) patch.color = style.color;
  applyTextRunPropsToRange(text, patch);
}

}  // namespace qor::editor
