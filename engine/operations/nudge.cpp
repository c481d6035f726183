/*
 * Moves the selection by a pixel offset in stages: checks that leave the blocks where they are, a
 * conversion into design units, a layout pass, then one move per block. The edit mode and the
 * settings come from the main registry, the blocks and their scene from the scene registry. A
 * detached or locked block refuses the whole nudge, while a block that merely lacks the move
 * capability is skipped later.
 */
#include "engine/operations/nudge.h"

#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/actions/transform_capabilities.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/entities/singleton_component.h"
#include "engine/history/undo_steps.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

namespace {

namespace db = designblocks;

// The visible selected blocks, from the last selected to the first.
std::vector<ecs::Entity> visibleSelection(ecs::Registry& registry) {
  std::vector<ecs::Entity> blocks;
  for (const ecs::Entity block : registry.storage<selection::SelectedTag>()) {
    if (!registry.allOf<db::HiddenTag>(block)) blocks.push_back(block);
  }
  return blocks;
}

// Design units per pixel of the scene.
float unitsPerPixel(const db::SceneProps& props) {
  // At 300 dpi, 10 pixels become 10 * 25.4 / 300, about 0.85 millimeters, or about 0.033 inches.
  // For the remaining units a pixel counts as one unit and the dpi is not used.
  switch (props.designUnit) {
    case types::DesignUnit::Millimeter: return 25.4f / props.dpi;
    case types::DesignUnit::Inch: return 1.0f / props.dpi;
    default: return 1.0f;
  }
}

}  // namespace

bool nudgeSelectedBlocks(core::ServiceRegistry& services, glm::vec2 pixels) {
  if (pixels.x == 0.0f && pixels.y == 0.0f) return false;
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& main = services.get<entities::MainEntitiesService>();
  auto& registry = scene.registry;
  if (getSingletonComponent<EditorState>(main.registry).editMode != kTransformEditModeId) return false;
  const std::vector<ecs::Entity> blocks = visibleSelection(registry);
  if (blocks.empty()) return false;
  // The whole selection is checked before the first move, so a refusal here cannot leave some
  // blocks moved and others not.
  for (const ecs::Entity block : blocks) {
    if (!registry.allOf<scene::SceneRef>(block) || registry.allOf<db::TransformLockedTag>(block)) return false;
  }
  const ecs::Entity root = scene::findRootScene(scene);
  if (root == ecs::nullEntity || !registry.valid(scene::findCameraOfScene(scene, root))) return false;
  const auto* props = registry.tryGet<db::SceneProps>(root);
  // A scene without props takes the pixels as design units unchanged.
  const glm::vec2 offset = pixels * (props ? unitsPerPixel(*props) : 1.0f);
  const auto& settings = getSingletonComponent<settings::QORSettings>(main.registry);
  // A percent position moves in units of its parent as laid out after the
  // latest change; a pass refused inside another one moves nothing.
  auto fresh = entities::bringSceneUpToDate(services, false);
  if (!fresh.hasValue()) return false;
  // Built once from the result of the pass and shared by every move below; it is not renewed
  // between blocks.
  const db::LaidOutScene laidOut(*fresh, registry);
  bool moved = false;
  for (const ecs::Entity block : blocks) {
    if (!db::DesignBlockUtils::getTransformCapabilities(scene, settings, block).move) continue;
    layout::moveBy(scene, laidOut, block, offset, false);
    moved = true;
  }
  // One step covers all the moved blocks, so they are undone together. Its result is dropped: the
  // return value tells only whether a block was moved.
  if (moved) (void)addUndoStep(services);
  return moved;
}

}  // namespace qor::editor
