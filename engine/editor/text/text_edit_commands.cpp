#include "engine/editor/text/text_edit_commands.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "engine/commands/command.h"
#include "engine/commands/command_system.h"
#include "engine/core/service_registry.h"
#include "engine/editor/text/text_edit_system.h"
#include "engine/editor/text/text_editing_style.h"
#include "engine/editor/text/text_runs.h"
#include "engine/editor/text/typeface_fonts.h"
#include "engine/editor/text/text_range_edits.h"
#include "engine/editor/text/text_typed_style.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/settings/setting_limits.h"
#include "engine/settings/settings_access.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_breaks.h"

namespace qor::editor {

namespace {

using text::GraphemeRange;
using text::TextEditingState;

// The committed command entities carrying C, in view order.
template <typename C>
std::vector<ecs::Entity> committedTextCommands(entities::MainEntitiesService& main) {
  std::vector<ecs::Entity> out;
  for (const ecs::Entity entity : main.registry.view<C, commands::CommittedTag>()) out.push_back(entity);
  return out;
}

void finishTextCommand(entities::MainEntitiesService& main, ecs::Entity entity, const ecs::MetaAny& answer) {
  commands::succeed(main, entity, answer);
  main.registry.remove<commands::CommittedTag>(entity);
}

struct TextEditPass {
  entities::MainEntitiesService& main;
  entities::SceneEntitiesService& scene;
  assets::AssetRegistry* assets;
  ecs::Entity block;
  const std::vector<std::int32_t>& offsets;

  std::int32_t maxIndex() const { return std::max<std::int32_t>(static_cast<std::int32_t>(offsets.size()) - 1, 0); }
  std::int32_t byteOf(std::int32_t index) const {
    if (offsets.empty()) return 0;
    return offsets[static_cast<std::size_t>(std::clamp(index, 0, maxIndex()))];
  }
  const TextEditingState& state() const { return scene.registry.get<TextEditingState>(block); }
  template <typename F>
  void patchState(F&& change) {
    scene.registry.patch<TextEditingState>(block, std::forward<F>(change));
  }
  // The editing style follows the selection or caret, against `table`.
  void refreshStyle(const std::vector<std::int32_t>& table) {
    if (assets != nullptr) getSelectedTextEditingStyle(scene.registry, *assets, block, state(), table);
  }
  void refreshStyle() { refreshStyle(offsets); }

  // A range the host or a producer gave, kept inside the table and ordered.
  GraphemeRange clampedRange(std::int32_t from, std::int32_t to) const {
    const std::int32_t a = std::clamp(from, 0, maxIndex());
    const std::int32_t b = std::clamp(to, 0, maxIndex());
    return {std::min(a, b), std::max(a, b)};
  }

  // Erases the graphemes [from, to) of the boundary table and records the
  // caret at `from`.
  void eraseGraphemes(std::int32_t from, std::int32_t to) {
    const std::int32_t start = byteOf(from);
    const std::int32_t end = byteOf(to);
    if (end <= start) return;
    scene.registry.patch<designblocks::Text>(block,
                                             [&](designblocks::Text& text) { eraseTextBytes(text, start, end - start); });
    patchState([&](TextEditingState& s) {
      s.cursorPosition = from;
      s.pendingCursorByteOffset = start;
    });
    scene.registry.getOrEmplace<TextWasEditedTag>(block);
  }

  void compositionStart() {
    const GraphemeRange selection = state().selectionRange;
    if (selection.from < selection.to) {
      eraseGraphemes(selection.from, selection.to);
      patchState([](TextEditingState& s) { s.selectionRange = {0, 0}; });
    }
    patchState([](TextEditingState& s) { s.compositionRange = GraphemeRange{s.cursorPosition, s.cursorPosition}; });
    refreshStyle();
  }

  // The composed text takes the pending editing style where it differs
  // from the text's own at the caret.
  void styleComposedText(std::int32_t insertAt, std::int32_t length) {
    if (assets == nullptr) return;
    const auto* pending = scene.registry.tryGet<text::SelectedTextEditingStyle>(block);
    if (pending == nullptr) return;
    const auto patch = insertedTextStylePatch(*assets, *pending, scene.registry.get<designblocks::Text>(block),
                                              getTextBlockColor(scene.registry, block), state().cursorPosition,
                                              offsets, insertAt, length);
    if (!patch) return;
    scene.registry.patch<designblocks::Text>(block, [&](designblocks::Text& t) { applyTextRunPropsToRange(t, *patch); });
  }

  // Nothing when the composed text keeps the block's text within
  // "text/maxLength" (the text it replaces counted out), else the error.
  std::optional<Error> checkComposedLength(const text::CompositionUpdate& update) const {
    std::size_t replaced = 0;
    if (const auto& composing = state().compositionRange) {
      const GraphemeRange range = clampedRange(composing->from, composing->to);
      replaced = std::size_t(std::max(0, byteOf(range.to) - byteOf(range.from)));
    }
    const std::size_t current = scene.registry.get<designblocks::Text>(block).text.size();
    return settings::checkTextLength(settings::getSettings(main.registry),
                                     current - std::min(current, replaced) + update.value.size());
  }

  void compositionUpdate(const text::CompositionUpdate& update) {
    // An update without a composition starts one at the caret.
    if (!state().compositionRange) compositionStart();
    const GraphemeRange composing = clampedRange(state().compositionRange->from, state().compositionRange->to);
    const std::int32_t replaced = composing.to - composing.from;
    if (replaced > 0) eraseGraphemes(composing.from, composing.to);
    const std::int32_t insertAt = byteOf(composing.from);
    const std::string& value = update.value;
    scene.registry.patch<designblocks::Text>(block,
                                             [&](designblocks::Text& text) { insertTextBytes(text, insertAt, value); });
    // The caret's byte in the value: before the code point whose count
    // first exceeds the given caret.
    auto caretByte = static_cast<std::int32_t>(value.size());
    std::uint32_t codePoints = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if ((static_cast<unsigned char>(value[i]) & 0xC0) == 0x80) continue;
      if (++codePoints > update.cursorPosition) {
        caretByte = static_cast<std::int32_t>(i);
        break;
      }
    }
    styleComposedText(insertAt, static_cast<std::int32_t>(value.size()));
    const std::vector<std::int32_t> inserted = text::graphemeBoundaries(value);
    const auto graphemes = static_cast<std::int32_t>(inserted.size()) - 1;
    const auto before = static_cast<std::int32_t>(
        std::count_if(inserted.begin(), inserted.end(), [&](std::int32_t b) { return b < caretByte; }));
    const std::int32_t limit = maxIndex() - replaced + graphemes;
    patchState([&](TextEditingState& s) {
      s.compositionRange = GraphemeRange{composing.from, composing.from + graphemes};
      s.cursorPosition = std::clamp(composing.from + before, 0, std::max(limit, 0));
      s.pendingCursorByteOffset = insertAt + caretByte;
      s.preferredColumn = -1;
    });
    scene.registry.getOrEmplace<TextWasEditedTag>(block);
    refreshStyle(text::graphemeBoundaries(scene.registry.get<designblocks::Text>(block).text));
  }
};

}  // namespace

void handleTextEditCommands(entities::MainEntitiesService& main, entities::SceneEntitiesService& scene,
                            assets::AssetRegistry* assets, ecs::Entity block,
                            const std::vector<std::int32_t>& graphemeOffsets) {
  TextEditPass pass{main, scene, assets, block, graphemeOffsets};
  bool composed = false;
  for (const ecs::Entity entity : committedTextCommands<text::CompositionStart>(main)) {
    pass.compositionStart();
    composed = true;
    finishTextCommand(main, entity, ecs::MetaAny());
  }
  for (const ecs::Entity entity : committedTextCommands<text::CompositionUpdate>(main)) {
    const text::CompositionUpdate update = main.registry.get<text::CompositionUpdate>(entity);
    if (auto refused = pass.checkComposedLength(update)) {
      commands::fail(main, entity, std::move(*refused));
      main.registry.remove<commands::CommittedTag>(entity);
      continue;
    }
    pass.compositionUpdate(update);
    composed = true;
    finishTextCommand(main, entity, ecs::MetaAny());
  }
  for (const ecs::Entity entity : committedTextCommands<text::CompositionEnd>(main)) {
    pass.patchState([](TextEditingState& s) { s.compositionRange.reset(); });
    composed = true;
    finishTextCommand(main, entity, ecs::MetaAny());
  }
  for (const ecs::Entity entity : committedTextCommands<text::GetCompositionRange>(main)) {
    const auto& composition = pass.state().compositionRange;
    const std::array<float, 2> answer =
        composition ? std::array<float, 2>{static_cast<float>(composition->from), static_cast<float>(composition->to)}
                    : std::array<float, 2>{0.0f, 0.0f};
    finishTextCommand(main, entity, ecs::MetaAny(answer));
  }
  for (const ecs::Entity entity : committedTextCommands<text::IsCursorInCompositionRange>(main)) {
    const TextEditingState& s = pass.state();
    const bool inside = !s.compositionRange ||
                        (s.cursorPosition >= s.compositionRange->from && s.cursorPosition <= s.compositionRange->to);
    finishTextCommand(main, entity, ecs::MetaAny(inside));
  }
  for (const ecs::Entity entity : committedTextCommands<text::CompositionSetRange>(main)) {
    const auto command = main.registry.get<text::CompositionSetRange>(entity);
    const GraphemeRange range = pass.clampedRange(command.from, command.to);
    pass.patchState([&](TextEditingState& s) { s.compositionRange = range; });
    finishTextCommand(main, entity, ecs::MetaAny());
  }
  if (composed && !scene.registry.allOf<designblocks::NeedsRenderTag>(block)) {
    scene.registry.emplace<designblocks::NeedsRenderTag>(block);
  }
  for (const ecs::Entity entity : committedTextCommands<text::SelectAllText>(main)) {
    pass.patchState([&](TextEditingState& s) { s.selectionRange = {0, pass.maxIndex()}; });
    pass.refreshStyle();
    finishTextCommand(main, entity, ecs::MetaAny());
  }
  for (const ecs::Entity entity : committedTextCommands<text::SetSelectionRange>(main)) {
    const auto command = main.registry.get<text::SetSelectionRange>(entity);
    const GraphemeRange range =
        pass.clampedRange(command.from == -1 ? 0 : command.from, command.to == -1 ? pass.maxIndex() : command.to);
    pass.patchState([&](TextEditingState& s) {
      s.selectionRange = range;
      s.cursorPosition = range.from;
      s.pendingCursorByteOffset.reset();
      s.preferredColumn = -1;  // a caret placed anew keeps no column
    });
    pass.refreshStyle();
    finishTextCommand(main, entity, ecs::MetaAny());
  }
  for (const ecs::Entity entity : committedTextCommands<text::SetCursorPosition>(main)) {
    const std::int32_t caret =
        std::clamp(main.registry.get<text::SetCursorPosition>(entity).cursorPosition, 0, pass.maxIndex());
    pass.patchState([&](TextEditingState& s) {
      s.selectionRange = {caret, caret};
      s.cursorPosition = caret;
      s.pendingCursorByteOffset.reset();
      s.preferredColumn = -1;  // a caret placed anew keeps no column
    });
    pass.refreshStyle();
    finishTextCommand(main, entity, ecs::MetaAny());
  }
}

namespace {

template <typename... C>
void failTextCommands(entities::MainEntitiesService& main) {
  const auto failAll = [&main](auto command) {
    for (const ecs::Entity entity : committedTextCommands<decltype(command)>(main)) {
      commands::fail(main, entity, ErrorId::BLOCK_TEXT_NO_BLOCK_BEING_EDITED);
      main.registry.remove<commands::CommittedTag>(entity);
    }
  };
  (failAll(C{}), ...);
}

}  // namespace

void failTextEditCommandsWithoutBlock(entities::MainEntitiesService& main) {
  failTextCommands<text::CompositionStart, text::CompositionUpdate, text::CompositionEnd, text::GetCompositionRange,
                   text::IsCursorInCompositionRange, text::CompositionSetRange, text::SelectAllText,
                   text::SetSelectionRange, text::SetCursorPosition>(main);
}

void answerTextQueryCommands(core::ServiceRegistry& services, entities::MainEntitiesService& main,
                             entities::SceneEntitiesService& scene, ecs::Entity edited) {
  const auto selectedTexts = committedTextCommands<text::GetSelectedText>(main);
  const auto caretQueries = committedTextCommands<text::GetTextCursorPosition>(main);
  if (selectedTexts.empty() && caretQueries.empty()) return;
  const TextEditingState* state = edited != ecs::nullEntity && scene.registry.valid(edited)
                                      ? scene.registry.tryGet<TextEditingState>(edited)
                                      : nullptr;
  std::string selected;
  if (!selectedTexts.empty() && state != nullptr && state->selectionRange.to > state->selectionRange.from) {
    if (const auto shaped = textEditShapedText(services, edited)) {
      const auto& offsets = shaped->caretPositions;
      const auto byteAt = [&](std::int32_t index) {
        if (offsets.empty()) return std::int32_t{0};
        return offsets[static_cast<std::size_t>(std::clamp<std::int32_t>(index, 0, std::int32_t(offsets.size()) - 1))];
      };
      const auto length = static_cast<std::int32_t>(shaped->text.size());
      const std::int32_t start = std::min(byteAt(state->selectionRange.from), length);
      const std::int32_t end = std::min(byteAt(state->selectionRange.to), length);
      if (end > start) selected = shaped->text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
    }
  }
  for (const ecs::Entity entity : selectedTexts) finishTextCommand(main, entity, ecs::MetaAny(selected));
  std::array<float, 2> caret{0.0f, 0.0f};
  if (state != nullptr) {
    const GraphemeRange range = state->selectionRange.to > state->selectionRange.from
                                    ? state->selectionRange
                                    : GraphemeRange{state->cursorPosition, state->cursorPosition};
    caret = {static_cast<float>(range.from), static_cast<float>(range.to)};
  }
  for (const ecs::Entity entity : caretQueries) finishTextCommand(main, entity, ecs::MetaAny(caret));
}

}  // namespace qor::editor
