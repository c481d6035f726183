/*
 * Handles the snapshot command by checking its arguments, finding a root scene, and then
 * requesting a snapshot and marking that scene. Each path answers through the callback once, if
 * there is one, before the function returns.
 */
#include "engine/history/create_snapshot_command.h"

#include <string>

#include "engine/core/service_registry.h"
#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/history/history_requests.h"
#include "engine/model/scene/scene_components.h"

namespace qor::editor {

void createHistorySnapshotCommand(core::ServiceRegistry& services, const commands::Arguments& arguments,
                                  commands::CallbackFn callback) {
  const auto answer = [&callback](const Result<ecs::MetaAny>& result) {
    if (callback) callback(result);
  };
  // The command execution has checked the count and types already.
  const auto* name = arguments.size() == 2 ? arguments[0].tryCast<std::string>() : nullptr;
  const auto* camera = arguments.size() == 2 ? arguments[1].tryCast<bool>() : nullptr;
  if (name == nullptr || camera == nullptr) {
    answer(Error(ErrorId::EDITOR_COMMAND_WRONG_ARG_COUNT, {{"received", static_cast<std::int64_t>(arguments.size())},
                                                           {"command", std::string("qor/editor/history/createSnapshot")},
                                                           {"expected", std::int64_t{2}}}));
    return;
  }
  auto& scene = services.get<entities::SceneEntitiesService>();
  const auto* roots = scene.registry.findStorage<scene::RootSceneTag>();
  // The storage may not exist at all or may have lost its last entity; both mean there is no
  // scene.
  if (roots == nullptr || roots->empty()) {
    answer(Error(ErrorId::EDITOR_NO_SCENE_AVAILABLE));
    return;
  }
  requestHistorySnapshot(services);
  // With several roots, the one in the storage's last position is marked.
  markSceneForSnapshot(scene, roots->at(roots->size() - 1), *name, *camera);
  // An empty value reports success.
  answer(ecs::MetaAny());
}

}  // namespace qor::editor
