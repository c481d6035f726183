#include "engine/history/history_command_systems.h"

#include <cstddef>
#include <string>

#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/event_dispatcher_service.h"
#include "engine/history/history_buffers.h"
#include "engine/history/snapshot_restoration.h"
#include "engine/logger/logger_service.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/model/editor/notification_event.h"
#include "engine/result/error_cause.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

namespace {

// One step from the current snapshot to the one `direction` away (-1 undo,
// +1 redo), when there is one.
struct Step {
  ecs::Entity buffer = ecs::nullEntity;
  int direction = 0;
  const char* action = "";
  const char* title = "";
};

void notify(core::ServiceRegistry& services, const Step& step, const std::string& editName) {
  auto& dispatchers = services.get<events::EventDispatcherService>();
  const notifications::NotificationEvent event{0, std::string(step.action) + "." + editName, step.title, editName};
  dispatchers.queuedDispatcher.enqueue(event);
  dispatchers.immediateDispatcher.trigger(event);
}

// The reload failed: the step that cannot be restored leaves the buffer, so
// that the index stays on the snapshot the scene shows and each failing
// step is tried once (a loop of undos while one is possible ends). A
// refusal leaves the scene as it was, edits since the last step included
// (the reader and the kept scene's restoration change nothing before they
// take a step); only a load that failed once it had cleared the scene
// (`root` is gone) brings the current step back, as far as it loads.
void dropFailedStep(core::ServiceRegistry& services, const Step& step, const Error& error,
                    const HistorySnapshot& current, std::int32_t target, ecs::Entity root) {
  if (auto* logger = services.getService<logger::ILoggerService>()) {
    logger->log(logger::LogLevel::Error, "{} failed, the document stays as it was: {}", step.title, error.getMessage());
  }
  if (root != ecs::nullEntity && !services.get<entities::SceneEntitiesService>().registry.valid(root)) {
    (void)applySnapshot(services, current, std::nullopt, true);
  }
  auto& main = services.get<entities::MainEntitiesService>();
  main.registry.patch<HistoryBuffer>(step.buffer, [target](HistoryBuffer& buffer) {
    buffer.snapshots.erase(buffer.snapshots.begin() + target);
    if (target < buffer.currentIndex) --buffer.currentIndex;
  });
}

std::optional<commands::CommandBuffer> takeStep(ecs::Entity entity, core::ServiceRegistry& services, Step step) {
  auto& main = services.get<entities::MainEntitiesService>();
  step.buffer = getActiveHistoryBuffer(main);
  const HistoryBuffer& history = main.registry.get<HistoryBuffer>(step.buffer);
  const std::int32_t index = history.currentIndex;
  const std::int32_t target = index + step.direction;
  if (index < 0 || target < 0 || static_cast<std::size_t>(target) >= history.snapshots.size()) {
    return commands::succeed(main, entity, ecs::MetaAny());
  }
  // The restoration replaces the scene, not the buffer; copies keep the
  // pair safe from whatever the load's listeners do.
  const HistorySnapshot left = history.snapshots[static_cast<std::size_t>(index)];
  const HistorySnapshot arrived = history.snapshots[static_cast<std::size_t>(target)];
  const bool camera = step.direction < 0 ? arrived.includesCameraState || left.includesCameraState
                                         : arrived.includesCameraState;
  const ecs::Entity root = scene::findRootScene(services.get<entities::SceneEntitiesService>());
  if (auto applied = applySnapshot(services, arrived, left, camera); !applied) {
    dropFailedStep(services, step, applied.error(), left, target, root);
    return commands::fail(main, entity, errorCausedBy(ErrorId::EDITOR_HISTORY_STEP_NOT_RESTORED, applied.error()));
  }
  main.registry.patch<HistoryBuffer>(step.buffer, [&](HistoryBuffer& buffer) { buffer.currentIndex = target; });
  notify(services, step, step.direction < 0 ? left.editName : arrived.editName);
  return commands::succeed(main, entity, ecs::MetaAny());
}

}  // namespace

std::optional<commands::CommandBuffer> UndoSystem::update(ecs::Entity entity, const UndoCommand&,
                                                          core::ServiceRegistry& services) const {
  return takeStep(entity, services, Step{ecs::nullEntity, -1, "undo", "Undo"});
}

std::optional<commands::CommandBuffer> RedoSystem::update(ecs::Entity entity, const RedoCommand&,
                                                          core::ServiceRegistry& services) const {
  return takeStep(entity, services, Step{ecs::nullEntity, +1, "redo", "Redo"});
}

std::optional<commands::CommandBuffer> ApplyCurrentSnapshotSystem::update(ecs::Entity entity,
                                                                          const ApplyCurrentSnapshotCommand& command,
                                                                          core::ServiceRegistry& services) const {
  auto& main = services.get<entities::MainEntitiesService>();
  const ecs::Entity buffer = getActiveHistoryBuffer(main);
  const HistoryBuffer& history = main.registry.get<HistoryBuffer>(buffer);
  if (history.currentIndex < 0) return commands::succeed(main, entity, ecs::MetaAny());
  const HistorySnapshot current = history.snapshots[static_cast<std::size_t>(history.currentIndex)];
  if (auto applied = applySnapshot(services, current, std::nullopt, current.includesCameraState); !applied) {
    // The scene is still the one of the history active before (the
    // settings changed since the switch checked the step): that history is
    // the active one again, so that the next undo moves within it.
    if (auto* logger = services.getService<logger::ILoggerService>()) {
      logger->log(logger::LogLevel::Error, "The history could not be made active, the document stays as it was: {}",
                  applied.error().getMessage());
    }
    if (command.previous != buffer && isHistoryBuffer(main, command.previous)) {
      reactivateHistoryBuffer(services, command.previous);
    }
    return commands::fail(main, entity, errorCausedBy(ErrorId::EDITOR_HISTORY_NOT_ACTIVATED, applied.error()));
  }
  return commands::succeed(main, entity, ecs::MetaAny());
}

std::unique_ptr<UndoSystem> makeUndoSystem(entities::MainEntitiesService& main) {
  return std::make_unique<UndoSystem>(main);
}
std::unique_ptr<RedoSystem> makeRedoSystem(entities::MainEntitiesService& main) {
  return std::make_unique<RedoSystem>(main);
}
std::unique_ptr<ApplyCurrentSnapshotSystem> makeApplyCurrentSnapshotSystem(entities::MainEntitiesService& main) {
  return std::make_unique<ApplyCurrentSnapshotSystem>(main);
}

}  // namespace qor::editor
