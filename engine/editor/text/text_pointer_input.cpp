/*
 * Reads the newest input entry and the one before it, and turns them into caret moves, selections
 * or the end of the edit. A press over the block places the caret and tags the block with
 * MouseDidDefineCursorPositionTag; the tag keeps a drag going outside the block and tells a
 * release whether its press began on the text. Multiple presses are handled after the caret step,
 * so their selection replaces the one that step left. Selections go through PointerPass, which
 * writes the block's TextEditingState.
 */
#include "engine/editor/text/text_pointer_input.h"

#include <algorithm>

#include "engine/assets/asset_registry.h"
#include "engine/core/service_registry.h"
#include "engine/editor/modes/edit_mode.h"
#include "engine/editor/text/text_edit_commit.h"
#include "engine/editor/text/text_edit_system.h"
#include "engine/editor/text/text_editing_style.h"
#include "engine/editor/text/text_pointer_geometry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/inputs/input_state.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/selection/input_queries.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/word_navigation.h"

namespace qor::editor {

namespace {

using inputs::ButtonState;
using inputs::MouseButton;
using settings::HandleVisibility;

// Only the left button counts; a press of another button reads as up.
bool isDown(const inputs::InputHistoryEntry& entry) {
  return entry.buttonStates[static_cast<std::size_t>(MouseButton::Left)] == ButtonState::Down;
}

// Transform handles can show in the text mode, so a press may be theirs.
bool transformHandlesShowInTextMode(const settings::QORSettings& settings) {
  // Move handles count under any visibility but Never once the dynamic setting is off, while
  // resize, scale and rotate handles need Always. The text mode feature flag is enough by itself.
  const auto& g = settings.controlGizmo;
  return (g.moveHandleVisibility != HandleVisibility::Never && g.showMoveHandles &&
          (g.moveHandleVisibility == HandleVisibility::Always || !g.dynamicMoveHandleVisibility)) ||
         (g.resizeHandlesVisibility == HandleVisibility::Always && g.showResizeHandles) ||
         (g.scaleHandlesVisibility == HandleVisibility::Always && g.showScaleHandles) ||
         settings.features.textEditModeTransformHandlesEnabled ||
         (g.rotateHandlesVisibility == HandleVisibility::Always && g.showRotateHandles);
}

// Bundles what one pass needs as references, so it must not outlive the call that builds it.
struct PointerPass {
  core::ServiceRegistry& services;
  entities::SceneEntitiesService& scene;
  ecs::Entity block;
  const text::ShapedTextBlock& shaped;
  const std::vector<std::int32_t>& offsets;

  // The table ends with the text's byte length, so the last entry is a valid caret place: 4
  // offsets give indices 0 to 3. An empty table gives 0, which keeps the clamps below valid.
  std::int32_t maxIndex() const { return std::max<std::int32_t>(static_cast<std::int32_t>(offsets.size()) - 1, 0); }
  // Takes grapheme indices, not bytes, and clamps each one on its own without swapping them.
  // Without a caret value the cursor position stays where it was.
  void select(std::int32_t from, std::int32_t to, std::optional<std::int32_t> caret) {
    scene.registry.patch<text::TextEditingState>(block, [&](text::TextEditingState& s) {
      s.selectionRange = {std::clamp(from, 0, maxIndex()), std::clamp(to, 0, maxIndex())};
      if (caret) s.cursorPosition = std::clamp(*caret, 0, maxIndex());
    });
    // Comes after the patch because it is handed the state with the new selection.
    if (auto* assets = services.getService<assets::AssetRegistry>()) {
      getSelectedTextEditingStyle(scene.registry, *assets, block, scene.registry.get<text::TextEditingState>(block),
                                  offsets);
    }
  }
  // Lines store byte offsets while selections use grapheme indices. With offsets {0, 1, 5}, byte 3
  // lies inside the second grapheme and gives 1; a byte past the end gives the last index.
  std::int32_t boundaryIndexOf(std::int32_t byte) const {
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      if (offsets[i] == byte) return static_cast<std::int32_t>(i);
      if (offsets[i] > byte) return std::max(static_cast<std::int32_t>(i) - 1, 0);
    }
    return maxIndex();
  }
  void selectLineAtCaret() {
    // The line comes from the edit state, not from the pointer. The unsigned cast turns a negative
    // index into a huge one, which the next check refuses as well.
    const auto line = static_cast<std::size_t>(scene.registry.get<text::TextEditingState>(block).caretLineIndex);
    if (line >= shaped.lines.size()) return;  // the caret's line is not laid out yet
    const std::int32_t from = boundaryIndexOf(shaped.lines[line].textStart);
    select(from, boundaryIndexOf(shaped.lines[line].textEnd), from);
  }
  void selectWordAt(std::int32_t index) {
    const auto [from, to] = text::findWordRangeAt(shaped, index);
    select(from, to, std::nullopt);
  }
};

// Patches only on a real change, so a pointer resting over the block does not raise an update of
// the editor state for each input.
void setCursorType(entities::MainEntitiesService& main, CursorType type) {
  auto& editor = getSingletonComponent<EditorState>(main.registry);
  if (editor.cursorType == type) return;
  const auto entity = *main.registry.findStorage<EditorState>()->begin();
  main.registry.patch<EditorState>(entity, [type](EditorState& state) { state.cursorType = type; });
}

}  // namespace

bool handleTextPointerInput(core::ServiceRegistry& services, ecs::Entity block, const text::ShapedTextBlock& shaped,
                            const std::vector<std::int32_t>& graphemeOffsets, const settings::QORSettings& settings) {
  auto& main = services.get<entities::MainEntitiesService>();
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& reg = scene.registry;
  const auto& input = getSingletonComponent<inputs::InputState>(main.registry);
  // True means that the edit goes on. Over a handle nothing is touched, neither the caret nor the
  // tag nor the cursor type.
  if (!input.changed || input.pointerOverDragHandle || input.pointerOverMoveHandle || input.pointerOverResizeHandle ||
      input.pointerOverRotationHandle) {
    return true;
  }
  // Needs at least one history entry; with just one, the previous entry falls back to the newest.
  const auto& newest = input.history.back();
  const auto& previous = input.history.size() > 1 ? input.history[input.history.size() - 2] : newest;
  const std::optional<TextPointer> pointer =
      textPointerAt(scene, block, shaped, {newest.position.x, newest.position.y});
  if (!pointer) return true;
  // Both are needed: a transform under way on this block and settings that let handles show.
  // Presses then leave the caret and selection alone.
  const bool transforming = reg.allOf<TransformIsBeingEditedTag>(block) && transformHandlesShowInTextMode(settings);
  PointerPass pass{services, scene, block, shaped, graphemeOffsets};
  // Worked out before the release branch clears the tag, so the click checks further down still
  // see a drag that has left the block.
  const bool driven = pointer->over || reg.allOf<MouseDidDefineCursorPositionTag>(block);

  if (isDown(newest) && !transforming) {
    // A button that was already down means a drag, which extends the selection just as shift does.
    const bool extend = isDown(previous) || newest.shiftIsHeld;
    // A press outside does nothing here and leaves no tag; its release then finds none and ends
    // the edit.
    if (driven) {
      const std::int32_t index = textCaretIndexAt(scene, block, shaped, *pointer, TextPointerMode::Caret);
      auto* assets = services.getService<assets::AssetRegistry>();
      if (assets != nullptr) {
        const std::int32_t byte = graphemeOffsets.empty() ? 0 : graphemeOffsets[std::clamp(index, 0, pass.maxIndex())];
        moveTextCursor(scene, *assets, index, block, extend, true, graphemeOffsets, byte);
      }
      reg.getOrEmplace<MouseDidDefineCursorPositionTag>(block);
    }
  } else if (inputs::isClickRelease(input) && reg.storage<ClickedHandleTag>().empty() &&
             reg.storage<DoubleClickedHandleTag>().empty()) {
    // Has to be read before the clear, which removes the tag from every block in the scene.
    const bool began = reg.allOf<MouseDidDefineCursorPositionTag>(block);
    reg.clear<MouseDidDefineCursorPositionTag>();
    if (!began) {
      // A click that began outside the block ends the edit.
      setEditMode(main.registry, reg, kTransformEditModeId);
      commitTextEditing(services);
      setCursorType(main, pointer->over ? CursorType::Text : CursorType::Arrow);
      return false;
    }
  }

  if (driven && !transforming) {
    const std::uint32_t clicks = inputs::countClicks(input, ButtonState::Down);
    // Tested from the most presses down, because four presses also satisfy the counts for three
    // and two. A fourth press selects everything and puts the caret at 0.
    if (clicks >= 4 && inputs::isQuadrupleClickPress(input)) {
      pass.select(0, pass.maxIndex(), 0);
    } else if (clicks >= 3 && inputs::isTripleClickPress(input)) {
      pass.selectLineAtCaret();
    } else if (clicks >= 2 && inputs::isDoubleClickPress(input)) {
      // Uses Grapheme mode, since the nearest caret boundary could belong to the neighbouring
      // word.
      pass.selectWordAt(textCaretIndexAt(scene, block, shaped, *pointer, TextPointerMode::Grapheme));
    }
  }
  setCursorType(main, pointer->over ? CursorType::Text : CursorType::Arrow);
  return true;
}

}  // namespace qor::editor
