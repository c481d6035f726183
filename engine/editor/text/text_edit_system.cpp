/*
 * Runs one pass of text editing: it checks that the selected block can be edited, shapes it,
 * brings the caret up to date, then passes on pointer, keyboard and command input in that order.
 * The caret is held both as a boundary index and as a pending byte offset. moveTextCursor stores
 * both, and resyncTextCaret looks the byte offset up in the next pass's table, so the caret can
 * keep its place when the boundaries have changed. When no block qualifies, the edit is committed
 * and the commands that need a block fail.
 */
#include "engine/editor/text/text_edit_system.h"

#include <algorithm>
#include <string>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_automatic_font_size.h"
#include "engine/designblocks/base/scope_permissions.h"
#include "engine/editor/modes/edit_mode.h"
#include "engine/editor/text/text_edit_commands.h"
#include "engine/editor/text/text_edit_commit.h"
#include "engine/editor/text/text_editing_style.h"
#include "engine/editor/text/text_keyboard_input.h"
#include "engine/editor/text/text_pointer_geometry.h"
#include "engine/editor/text/text_pointer_input.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/placeholders.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/selection/input_queries.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_service.h"

namespace qor::editor {

namespace {

constexpr const char* kTextEditModeIdentifier = "qor/editMode/text";

std::int32_t textEditMaxIndex(const std::vector<std::int32_t>& offsets) {
  // The table holds the end boundary too: 0, 1, 2, 3 for "abc" allows the indices 0 to 3. An empty
  // table gives 0.
  return std::max<std::int32_t>(static_cast<std::int32_t>(offsets.size()) - 1, 0);
}

// The byte offset of a boundary index: 0 below the table, the text's length
// past it.
std::int32_t textEditByteOf(const std::vector<std::int32_t>& offsets, std::int32_t index, std::int32_t textLength) {
  // For "aé" in UTF-8 the table is 0, 1, 3: index 1 is byte 1, index 2 is byte 3, and index 7
  // gives the text's length, 3.
  if (index <= 0) return 0;
  if (static_cast<std::size_t>(index) < offsets.size()) return offsets[static_cast<std::size_t>(index)];
  return textLength;
}

std::int32_t textEditLengthOf(const ecs::Registry& reg, ecs::Entity block) {
  const auto* text = reg.tryGet<designblocks::Text>(block);
  return text != nullptr ? static_cast<std::int32_t>(text->text.size()) : 0;
}

// The caret a click that completes in this pass puts into the block: the
// caret index under the pointer when it is over the block.
std::optional<std::int32_t> clickedCaret(core::ServiceRegistry& services, ecs::Entity block,
                                         const text::ShapedTextBlock& shaped) {
  const auto& input = getSingletonComponent<inputs::InputState>(services.get<entities::MainEntitiesService>().registry);
  if (!inputs::isClickRelease(input)) return std::nullopt;
  const auto& scene = services.get<entities::SceneEntitiesService>();
  const auto& at = input.history.back().position;
  const std::optional<TextPointer> pointer = textPointerAt(scene, block, shaped, {at.x, at.y});
  // A release beside the block gives no caret, and startTextEdit then uses the end of the text.
  if (!pointer || !pointer->over) return std::nullopt;
  return textCaretIndexAt(scene, block, shaped, *pointer, TextPointerMode::Caret);
}

void startTextEdit(entities::SceneEntitiesService& scene, assets::AssetRegistry* assets,
                   const settings::QORSettings& settings, ecs::Entity block, const std::vector<std::int32_t>& offsets,
                   std::optional<std::int32_t> clicked) {
  auto& reg = scene.registry;
  reg.emplace<TextIsBeingEditedTag>(block);
  const std::int32_t caret = std::clamp(clicked.value_or(textEditMaxIndex(offsets)), 0, textEditMaxIndex(offsets));
  text::TextEditingState state;
  state.cursorPosition = caret;
  reg.emplaceOrReplace<text::TextEditingState>(block, state);
  reg.patch<text::TextEditingState>(block, [&](text::TextEditingState& s) {
    // resyncTextCaret resolves this later in the same pass: caret 2 in the table 0, 1, 3 is stored
    // as byte 3 and found again at index 2.
    s.pendingCursorByteOffset = textEditByteOf(offsets, caret, textEditLengthOf(reg, block));
  });
  // An adopter typing into placeholder text replaces all of it, wherever
  // the tap that started the edit landed; the caret goes to its start.
  const auto* placeholder = reg.tryGet<designblocks::PlaceholderBehavior>(block);
  if (settings.role == core::EditorRole::Adopter && placeholder != nullptr && placeholder->enabled) {
    reg.patch<text::TextEditingState>(block, [&](text::TextEditingState& s) {
      s.selectionRange = {0, textEditMaxIndex(offsets)};
      s.cursorPosition = 0;
      s.pendingCursorByteOffset = 0;
    });
    if (assets != nullptr) {
      getSelectedTextEditingStyle(reg, *assets, block, reg.get<text::TextEditingState>(block), offsets);
    }
  }
  // The style typed text takes at the caret.
  if (assets != nullptr) {
    // Without an asset registry no style is stored here, and the caret gizmo uses the block's
    // colour if the block has no style yet.
    const types::Color blockColor = getTextBlockColor(reg, block);
    reg.emplaceOrReplace<text::SelectedTextEditingStyle>(
        block, getEditingStyleAtCursor(*assets, caret, reg.get<designblocks::Text>(block), blockColor, offsets));
  }
}

// Turns a caret recorded as a byte offset into the index of the boundary at
// or after it, and keeps the caret inside the table.
void resyncTextCaret(entities::SceneEntitiesService& scene, ecs::Entity block,
                     const std::vector<std::int32_t>& offsets) {
  auto& reg = scene.registry;
  // Makes a default state when the block has none, which the get below relies on.
  reg.getOrEmplace<text::TextEditingState>(block);
  const text::TextEditingState& state = reg.get<text::TextEditingState>(block);
  const bool pending = state.pendingCursorByteOffset.has_value();
  std::int32_t index = state.cursorPosition;
  if (pending) {
    // The search needs ascending offsets. In 0, 1, 3, 4 a pending byte 3 gives index 2, byte 2
    // (inside a character) also gives 2, and byte 9 gives 4, which the clamp below brings to 3.
    index = static_cast<std::int32_t>(std::lower_bound(offsets.begin(), offsets.end(), *state.pendingCursorByteOffset) -
                                      offsets.begin());
  }
  const std::int32_t caret = std::clamp(index, 0, textEditMaxIndex(offsets));
  if (pending || caret != state.cursorPosition) {
    reg.patch<text::TextEditingState>(block, [&](text::TextEditingState& s) {
      s.pendingCursorByteOffset.reset();
      s.cursorPosition = caret;
    });
  }
}

}  // namespace

ecs::Entity textEditedBlock(const ecs::Registry& scene) {
  const auto* selected = scene.findStorage<selection::SelectedTag>();
  if (selected == nullptr || selected->empty()) return ecs::nullEntity;
  // With several blocks selected, the first in the storage counts as the edited one.
  return *selected->begin();
}

std::shared_ptr<const text::ShapedTextBlock> textEditShapedText(core::ServiceRegistry& services, ecs::Entity block) {
  return designblocks::shapeTextAsDrawn(services, block);
}

void moveTextCursor(entities::SceneEntitiesService& scene, assets::AssetRegistry& assets, std::int32_t index,
                    ecs::Entity block, bool extendSelection,
                    bool placeExactly, const std::vector<std::int32_t>& graphemeOffsets,
                    std::optional<std::int32_t> byteOffset) {
  auto& reg = scene.registry;
  const std::int32_t length = textEditLengthOf(reg, block);
  const std::int32_t before = reg.get<text::TextEditingState>(block).cursorPosition;
  reg.patch<text::TextEditingState>(block, [&](text::TextEditingState& s) {
    const std::int32_t held = s.cursorPosition;
    const auto [from, to] = s.selectionRange;
    std::int32_t caret = index;
    if (extendSelection) {
      // The end that the caret does not hold stays fixed. With 2 to 6 selected and the caret at 6,
      // index 1 gives 1 to 2; with the caret at 2, index 8 gives 6 to 8. An index equal to the
      // caret leaves the selection as it is.
      if (index != held) {
        if (from == to) s.selectionRange = {std::min(index, held), std::max(index, held)};
        else if (held == from) s.selectionRange = {std::min(index, to), std::max(index, to)};
        else s.selectionRange = {std::min(index, from), std::max(index, from)};
      }
    } else {
      // A plain move collapses a selection to one of its ends: with 2 to 6 selected and the caret
      // at 6, index 7 lands on 6 and index 5 on 2. Index 0 goes to the start whichever end held
      // the caret. placeExactly overrides this below.
      if (from < to) caret = (index != 0 && index >= held) ? to : from;
      s.selectionRange = {0, 0};
    }
    if (placeExactly) caret = index;
    s.cursorPosition = std::clamp(caret, 0, textEditMaxIndex(graphemeOffsets));
    s.preferredColumn = -1;
    // cursorPosition must be set before this, because the fallback derives the byte offset from
    // it. A byte offset passed in is clamped to the text's length but not moved to a boundary.
    s.pendingCursorByteOffset = byteOffset ? std::clamp(*byteOffset, 0, length)
                                           : textEditByteOf(graphemeOffsets, s.cursorPosition, length);
  });
  const text::TextEditingState& state = reg.get<text::TextEditingState>(block);
  // The comparison uses the clamped index, so a move past the text's end from its last boundary
  // does not refresh the style.
  if (state.cursorPosition != before) getSelectedTextEditingStyle(reg, assets, block, state, graphemeOffsets);
}

void TextEditSystem::update(core::ServiceRegistry& services) const {
  auto& main = services.get<entities::MainEntitiesService>();
  auto& scene = services.get<entities::SceneEntitiesService>();
  const EditorState& editor = getSingletonComponent<EditorState>(main.registry);
  const settings::QORSettings& settings = getSingletonComponent<settings::QORSettings>(main.registry);
  assets::AssetRegistry* assets = services.getService<assets::AssetRegistry>();

  // The two flags give three outcomes: `editing` handles input, `commit` alone ends the edit, and
  // neither leaves the editing state and the edit commands alone for this pass.
  bool editing = false;
  bool commit = true;
  if (editor.editMode == kTextEditModeIdentifier) {
    const ecs::Entity block = textEditedBlock(scene.registry);
    const bool qualifies = block != ecs::nullEntity && scene.registry.valid(block) &&
                           scene.registry.allOf<designblocks::Text, TextEditableTag>(block) &&
                           designblocks::isAllowedByScope(scene, settings, "text/edit", block);
    if (!qualifies) {
      // Both flags keep their initial values here, so the edit is also committed in this same
      // pass.
      setEditMode(main.registry, scene.registry, kTransformEditModeId);
    } else if (auto shaped = textEditShapedText(services, block)) {
      editing = true;
      // An empty table becomes a single boundary at byte 0, so index 0 exists for the caret.
      const std::vector<std::int32_t> offsets = shaped->caretPositions.empty() ? std::vector<std::int32_t>{0}
                                                                                  : shaped->caretPositions;
      // The input that started the edit (the click that entered the mode)
      // is not a press in the text.
      const bool started = !scene.registry.allOf<TextIsBeingEditedTag>(block);
      if (started) startTextEdit(scene, assets, settings, block, offsets, clickedCaret(services, block, *shaped));
      // Has to come before the input handling, because cursorPosition may still count in an
      // earlier pass's table.
      resyncTextCaret(scene, block, offsets);
      // A false result ends the pass with no keyboard input, no commands run and no commit. The
      // block is looked up again for the queries instead of reusing `block`, as the selection may
      // have changed.
      if (!started && !handleTextPointerInput(services, block, *shaped, offsets, settings)) {
        answerTextQueryCommands(services, main, scene, textEditedBlock(scene.registry));
        failTextEditCommandsWithoutBlock(main);
        return;
      }
      handleTextKeyboardInput(main, scene, assets, services.getService<text::ITextService>(), block, *shaped,
                              settings);
      handleTextEditCommands(main, scene, assets, block, offsets);
    } else {
      commit = false;  // not laid out yet: neither edit nor end the edit
    }
  }
  if (!editing && commit) {
    // The commit runs first, so the queries below look at the selection as it leaves it.
    commitTextEditing(services);
    failTextEditCommandsWithoutBlock(main);
  }
  answerTextQueryCommands(services, main, scene, textEditedBlock(scene.registry));
}

}  // namespace qor::editor
