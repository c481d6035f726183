/*
 * Turns edits into queued history commands. An edit leaves its marks on the scene entity, and the
 * snapshot command reads them when it runs, so several edits marked before that command share one
 * step. Later commands then find no mark and store nothing.
 */
#include "engine/history/history_requests.h"

#include <string>

#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/editor/editor_components.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

void requestHistorySnapshot(core::ServiceRegistry& services, bool atFront) {
  services.get<commands::CommandQueue>().submit(CreateHistorySnapshotIfNeeded{},
                                                services.get<entities::MainEntitiesService>(), atFront);
}

void requestApplyCurrentSnapshot(core::ServiceRegistry& services, ecs::Entity previous, bool atFront) {
  services.get<commands::CommandQueue>().submit(ApplyCurrentSnapshotCommand{previous},
                                                services.get<entities::MainEntitiesService>(), atFront);
}

void markSceneForSnapshot(entities::SceneEntitiesService& scene, ecs::Entity sceneEntity,
                          std::string_view editName, bool includeCamera) {
  auto& registry = scene.registry;
  // Marking an already marked scene changes nothing, while a later non-empty name replaces the
  // earlier one: "a" then "b" gives a step named "b".
  registry.getOrEmplace<NeedsHistorySnapshotTag>(sceneEntity);
  if (!editName.empty()) registry.emplaceOrReplace<HistoryEditName>(sceneEntity, HistoryEditName{std::string(editName)});
  if (includeCamera) registry.getOrEmplace<IncludeCameraStateInSnapshotTag>(sceneEntity);
}

void markUndoStep(core::ServiceRegistry& services, ecs::Entity block, std::string_view editName) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  // A block destroyed by the edit itself has no scene to look up, so its step falls to the root
  // scene.
  ecs::Entity sceneEntity = scene.registry.valid(block) ? scene::getSceneOf(scene, block) : ecs::nullEntity;
  if (sceneEntity == ecs::nullEntity || !scene.registry.valid(sceneEntity)) sceneEntity = scene::findRootScene(scene);
  if (sceneEntity == ecs::nullEntity || !scene.registry.valid(sceneEntity)) return;
  // The mark has to be there when the command runs, or the command records nothing.
  markSceneForSnapshot(scene, sceneEntity, editName);
  requestHistorySnapshot(services);
}

}  // namespace qor::editor
