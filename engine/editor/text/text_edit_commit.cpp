/*
 * Ends a text edit in a fixed order. commitTextEditing first reads from the scene whether text
 * changed, which block holds the editing state and whether that block may be destroyed. It then
 * requests the undo step, removes the editing state and tags, and last either destroys the emptied
 * block or drops unused typefaces. The reading has to come first because the removal takes away
 * the components it reads.
 */
#include "engine/editor/text/text_edit_commit.h"

#include <string>
#include <vector>

#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/design_block_actions.h"
#include "engine/designblocks/actions/text_document_typefaces.h"
#include "engine/designblocks/base/scope_permissions.h"
#include "engine/ecs/tag_switch.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/history/history_requests.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/model/text/text_editing_components.h"

namespace qor::editor {

namespace {

constexpr const char* kTextChangeHistoryName = "action.text.change";

// The last entity of a component's storage, or null when it has none.
template <typename T>
ecs::Entity lastHolderOf(const ecs::Registry& reg) {
  const auto* storage = reg.findStorage<T>();
  if (storage == nullptr) return ecs::nullEntity;
  ecs::Entity last = ecs::nullEntity;
  // With several holders the one visited last wins: A, B, C gives C.
  for (const ecs::Entity entity : *storage) last = entity;
  return last;
}

template <typename T>
void removeFromAllHolders(ecs::Registry& reg) {
  const auto* storage = reg.findStorage<T>();
  if (storage == nullptr || storage->empty()) return;
  // The holders are copied first because remove changes the storage being walked.
  const std::vector<ecs::Entity> holders(storage->begin(), storage->end());
  for (const ecs::Entity entity : holders) reg.remove<T>(entity);
}

}  // namespace

void commitTextEditing(core::ServiceRegistry& services) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>();
  auto& reg = scene.registry;
  const bool textChanged = ecs::anyWith<TextWasEditedTag>(reg);

  const ecs::Entity edited = lastHolderOf<text::TextEditingState>(reg);
  // Emptiness decides here, not textChanged: a block that was empty when its edit began and stayed
  // so can be destroyed too.
  bool destroyEdited = false;
  if (edited != ecs::nullEntity) {
    const auto* text = reg.tryGet<designblocks::Text>(edited);
    const auto& settings = getSingletonComponent<settings::QORSettings>(main.registry);
    // A page title emptied by editing stays: its edit hands the name back.
    destroyEdited = !reg.allOf<designblocks::PageTitleEditing>(edited) && text != nullptr && text->text.empty() &&
                    designblocks::isAllowedByScope(scene, settings, "lifecycle/destroy", edited);
  }

  if (edited != ecs::nullEntity && textChanged) {
    const ecs::Entity root = lastHolderOf<scene::RootSceneTag>(reg);
    // Without a root scene or a command queue there is no undo step, but the cleanup below still
    // runs.
    if (root != ecs::nullEntity && services.has<commands::CommandQueue>()) {
      markSceneForSnapshot(scene, root, kTextChangeHistoryName);
      requestHistorySnapshot(services);
    }
  }

  removeFromAllHolders<TextWasEditedTag>(reg);
  removeFromAllHolders<text::TextEditingState>(reg);
  removeFromAllHolders<TextIsBeingEditedTag>(reg);
  removeFromAllHolders<MouseDidDefineCursorPositionTag>(reg);

  // `edited` still names the block, since only components were removed from it. Destroying takes
  // the place of the typeface cleanup, even when text changed.
  if (destroyEdited) {
    designblocks::DesignBlockActions::destroyBlock(services, edited);
  } else if (textChanged) {
    designblocks::removeUnusedDocumentTypefaces(services);
  }
}

}  // namespace qor::editor
