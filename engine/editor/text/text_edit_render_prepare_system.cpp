/*
 * Draws the editing gizmos of each edited block and records where its caret is. With a selection,
 * only the line of the caret's end is recorded. Without one, a single CaretInfo serves the gizmo,
 * the line and the screen position, so the three agree. The line goes into the block's
 * TextEditingState in the scene registry, the screen position into EditorState in the main
 * registry, and both are written only when they differ from the stored value.
 */
#include "engine/editor/text/text_edit_render_prepare_system.h"

#include <algorithm>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/blocks/text/text_on_path_components.h"
#include "engine/editor/text/text_edit_gizmos.h"
#include "engine/editor/text/text_edit_system.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/text/text_editing_components.h"
#include "engine/scene/scene_queries.h"
#include "engine/text/shaped_text_block.h"
#include "engine/text/text_caret_info.h"
#include "engine/text/text_caret_on_path.h"

namespace qor::editor {

namespace {

text::CaretInfo caretAtGraphemeIndex(const text::ShapedTextBlock& shaped, std::int32_t index) {
  return text::getCaretInfo(shaped, index, text::CaretIndexMode::CaretIndex);
}

void keepCaretLine(ecs::Registry& reg, ecs::Entity block, std::int32_t line) {
  // A negative line is stored as 0.
  const std::int32_t stored = std::max(line, 0);
  if (reg.get<text::TextEditingState>(block).caretLineIndex == stored) return;
  reg.patch<text::TextEditingState>(block, [&](text::TextEditingState& s) { s.caretLineIndex = stored; });
}

// The caret's top in the block's space (y down): on the path where the text
// runs along one, else in the laid-out lines.
glm::vec2 caretTopInBlock(const ecs::Registry& reg, ecs::Entity block, const text::CaretInfo& caret) {
  const auto* props = reg.tryGet<designblocks::Text>(block);
  const auto* onPath = reg.tryGet<designblocks::TextOnPathContours>(block);
  const auto* start = reg.tryGet<designblocks::TextBaselineAscenderY>(block);
  if (props != nullptr && props->baselinePath && onPath != nullptr && start != nullptr) {
    if (const auto segment = text::caretOnPath(caret, onPath->measured, props->pathOffset, start->start)) {
      return segment->top;
    }
  }
  // Reached for straight text and also when caretOnPath gives no segment; the sign change turns
  // layout y (up) into block y (down).
  return {caret.topX, -caret.topY};
}

// The caret's top in screen space: through the block's world matrix and its
// scene's camera, shifted by half the safe-area insets.
void keepCaretScreenPosition(core::ServiceRegistry& services, ecs::Entity block, const text::CaretInfo& caret) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>();
  const auto& reg = scene.registry;
  const auto* world = reg.tryGet<scene::LocalToWorld>(block);
  const ecs::Entity sceneBlock = scene::getSceneOf(scene, block);
  // A missing world matrix, scene or camera ends the call and leaves the last stored position in
  // place.
  if (world == nullptr || scene::isNullId(sceneBlock)) return;
  const ecs::Entity cameraBlock = scene::findCameraOfScene(scene, sceneBlock);
  const auto* camera = scene::isNullId(cameraBlock) ? nullptr : reg.tryGet<designblocks::Camera>(cameraBlock);
  if (camera == nullptr) return;
  // The block's matrix applies first, then the camera's, so the point goes from block to world to
  // screen.
  const glm::mat4 m = scene::getCameraMatrix(scene, sceneBlock, ecs::nullEntity) * world->value;
  const glm::vec4 v = m * glm::vec4(caretTopInBlock(reg, block, caret), 0.0f, 1.0f);
  const auto& insets = getSingletonComponent<settings::QORSettings>(main.registry).camera.safeAreaInsets;
  // Only the difference of opposite insets counts: with a pixel ratio of 2, left 30 and right 10
  // shift x by 2 * 20 * 0.5 = 20, while equal insets shift it by nothing.
  const glm::vec2 position{v.x + camera->pixelRatio * (insets.left - insets.right) * 0.5f,
                           v.y + camera->pixelRatio * (insets.top - insets.bottom) * 0.5f};
  EditorState& editor = getSingletonComponent<EditorState>(main.registry);
  // Exact comparison: a NaN always counts as a change.
  if (editor.textCursorScreenPosition.x == position.x && editor.textCursorScreenPosition.y == position.y) return;
  const auto entity = *main.registry.findStorage<EditorState>()->begin();
  main.registry.patch<EditorState>(entity, [&](EditorState& state) { state.textCursorScreenPosition = position; });
}

}  // namespace

void TextEditRenderPrepareSystem::update(core::ServiceRegistry& services) const {
  auto& reg = services.get<entities::SceneEntitiesService>().registry;
  const auto& settings = getSingletonComponent<settings::QORSettings>(services.get<entities::MainEntitiesService>().registry);
  // The setting holds back just the selection and caret gizmos; the underline, the caret line and
  // the screen position do not depend on it.
  const bool drawCaretAndSelection = settings.renderTextCursorAndSelectionInEngine;
  // The blocks are collected first because the loop below creates entities and patches
  // TextEditingState, one of the components this view walks.
  std::vector<ecs::Entity> edited;
  for (const ecs::Entity block : reg.view<TextIsBeingEditedTag, text::TextEditingState, designblocks::Text>()) {
    edited.push_back(block);
  }
  for (const ecs::Entity block : edited) {
    const auto shaped = textEditShapedText(services, block);
    if (!shaped) continue;
    const text::TextEditingState state = reg.get<text::TextEditingState>(block);
    addCompositionUnderline(reg, settings, block, *shaped, state);
    if (state.selectionRange.from < state.selectionRange.to) {
      if (drawCaretAndSelection) addSelectionHighlight(reg, settings, block, *shaped, state);
      // Finds the end that holds the caret: with 2 to 6 selected, a cursor at 2 gives the line of
      // boundary 2, and a cursor anywhere else gives that of boundary 6.
      const std::int32_t end =
          state.cursorPosition == state.selectionRange.from ? state.selectionRange.from : state.selectionRange.to;
      keepCaretLine(reg, block, caretAtGraphemeIndex(*shaped, end).line);
      continue;
    }
    // A pending byte offset wins over the index, which is matched to a fresh boundary table only
    // in the next edit pass. The clamp keeps it inside the shaped text: byte 12 in a text of 8
    // bytes becomes 8.
    const text::CaretInfo caret =
        state.pendingCursorByteOffset
            ? text::getCaretInfo(*shaped, std::clamp<std::int32_t>(*state.pendingCursorByteOffset, 0,
                                                                     static_cast<std::int32_t>(shaped->text.size())),
                                 text::CaretIndexMode::ByteOffset)
            : caretAtGraphemeIndex(*shaped, state.cursorPosition);
    if (drawCaretAndSelection) addCaretGizmo(reg, block, caret);
    keepCaretLine(reg, block, caret.line);
    keepCaretScreenPosition(services, block, caret);
  }
}

}  // namespace qor::editor
