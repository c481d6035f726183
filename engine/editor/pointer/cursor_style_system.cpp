/*
 * Works out one cursor per run from the handles and selected blocks in the scene registry and
 * stores it in the EditorState of the main registry. currentCursor starts from a default and lets
 * later sources override earlier ones: hovered handles, then dragged handles, then selected blocks
 * under the pointer. updateCursorStyle compares the result with the stored state before it writes.
 */
#include "engine/editor/pointer/cursor_style_system.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/allowed_interactions.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/transform_edit_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"

namespace qor::editor {

namespace {

// The defaults are the result when no handle and no block has a say, which resets the host to an
// unrotated arrow.
struct Cursor {
  CursorType type = CursorType::Arrow;
  float rotation = 0.0f;
};

// Each handle of the view overrides the cursor in turn; one without an angle
// keeps the angle found so far.
template <typename... Tags>
void takeFromHandles(ecs::Registry& reg, Cursor& cursor) {
  for (const ecs::Entity e : reg.view<Tags..., HandleCursorType>()) {
    cursor.type = reg.get<HandleCursorType>(e).value;
    if (const auto* rotation = reg.tryGet<HandleCursorRotation>(e)) cursor.rotation = rotation->value;
  }
}

Cursor currentCursor(ecs::Registry& reg, const settings::QORSettings& settings,
                     const entities::SceneEntitiesService& entities) {
  Cursor cursor;
  takeFromHandles<HoveredHandleTag>(reg, cursor);
  // Comes after the hovered handles so that a dragged handle wins. If the hovered one gave an
  // angle of 0.5 and the dragged one has none, the result is the dragged type at 0.5. Having a
  // DragState is enough, whatever its phase.
  takeFromHandles<DragHandleTag, DragState>(reg, cursor);
  const auto* hovered = reg.findStorage<HoveredHandleTag>();
  // A hovered handle settles the cursor, so a locked block beneath it cannot replace the handle's
  // cursor.
  if (hovered != nullptr && !hovered->empty()) return cursor;
  for (const ecs::Entity block :
       reg.view<selection::HoveringTag, selection::SelectedTag, designblocks::DesignBlockTag>()) {
    if (!designblocks::DesignBlockUtils::getAllowedInteractions(entities, settings, block).move) {
      cursor.type = CursorType::MoveNotPermitted;
    }
  }
  return cursor;
}

void updateCursorStyle(core::ServiceRegistry& services) {
  auto& main = services.get<entities::MainEntitiesService>();
  auto& entities = services.get<entities::SceneEntitiesService>();
  const EditorState& state = getSingletonComponent<EditorState>(main.registry);
  // Returns before anything is computed, so the stored cursor keeps its last value during text
  // editing.
  if (state.editMode == "qor/editMode/text") return;
  const auto& settings = getSingletonComponent<settings::QORSettings>(main.registry);
  const Cursor cursor = currentCursor(entities.registry, settings, entities);
  // Both parts must match exactly to skip the write; a new angle with the same type is still
  // patched in.
  if (state.cursorType == cursor.type && state.cursorRotation == cursor.rotation) return;
  patchSingletonComponent<EditorState>(main.registry, [&](EditorState& s) {
    s.cursorType = cursor.type;
    s.cursorRotation = cursor.rotation;
  });
}

}  // namespace

std::unique_ptr<entities::FunctionalSystem> createUpdateCursorStyleSystem(core::ServiceRegistry& services) {
  return std::make_unique<entities::FunctionalSystem>([&services](core::ServiceRegistry&) { updateCursorStyle(services); },
                                                      "Update Cursor Style System");
}

}  // namespace qor::editor
