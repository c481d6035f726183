/*
 * Adds, removes and takes undo steps on the active history buffer. Undo and redo are not carried
 * out here but submitted to the command queue, to be handled by an update. The request functions
 * stop at submitting, while the Now functions also drive updates through runUpdate until the
 * command's callback has an answer. Both check canUndo or canRedo first, so no command is queued
 * when there is no step to take.
 */
#include "engine/history/undo_steps.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>

#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system_service.h"
#include "engine/history/history_buffers.h"
#include "engine/history/history_requests.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/editor/editor_state_components.h"
#include "engine/scene/scene_queries.h"

namespace qor::editor {

namespace {

const HistoryBuffer& activeBuffer(core::ServiceRegistry& services) {
  auto& main = services.get<entities::MainEntitiesService>();
  return main.registry.get<HistoryBuffer>(getActiveHistoryBuffer(main));
}

}  // namespace

Result<void> addUndoStep(core::ServiceRegistry& services) {
  auto& scene = services.get<entities::SceneEntitiesService>();
  const ecs::Entity root = scene::findRootScene(scene);
  if (root == ecs::nullEntity || !scene.registry.valid(root)) return Error(ErrorId::EDITOR_NO_SCENE_AVAILABLE);
  // The mark has to be there when the request is handled, since a request without a marked scene
  // stores nothing.
  markSceneForSnapshot(scene, root, {});
  requestHistorySnapshot(services);
  return {};
}

Result<void> removeUndoStep(core::ServiceRegistry& services) {
  auto& main = services.get<entities::MainEntitiesService>();
  const ecs::Entity buffer = getActiveHistoryBuffer(main);
  const HistoryBuffer& history = main.registry.get<HistoryBuffer>(buffer);
  // Index 0 has no earlier step to fall back to, so it cannot be removed.
  if (history.currentIndex < 1) return Error(ErrorId::EDITOR_NO_UNDO_STEP_AVAILABLE);
  main.registry.patch<HistoryBuffer>(buffer, [](HistoryBuffer& changed) {
    // The erase needs the old index, so it comes before the decrement. With a, b, c and index 1, b
    // goes and index 0 stands on a, with c as the next redo.
    changed.snapshots.erase(std::next(changed.snapshots.begin(), changed.currentIndex));
    --changed.currentIndex;
  });
  return {};
}

bool canUndo(core::ServiceRegistry& services) { return activeBuffer(services).currentIndex > 0; }

bool canRedo(core::ServiceRegistry& services) {
  const HistoryBuffer& history = activeBuffer(services);
  // Without the sign test, -1 would wrap to 0 after the addition and pass as a redo in a buffer
  // that has snapshots.
  return history.currentIndex >= 0 &&
         static_cast<std::size_t>(history.currentIndex) + 1 < history.snapshots.size();
}

void requestUndo(core::ServiceRegistry& services) {
  if (!canUndo(services)) return;
  services.get<commands::CommandQueue>().submit(UndoCommand{}, services.get<entities::MainEntitiesService>());
}

void requestRedo(core::ServiceRegistry& services) {
  if (!canRedo(services)) return;
  services.get<commands::CommandQueue>().submit(RedoCommand{}, services.get<entities::MainEntitiesService>());
}

namespace {

template <typename Command>
Result<void> takeStepNow(core::ServiceRegistry& services, bool available, utils::FunctionRef<void()> runUpdate) {
  if (!available) return {};
  auto& main = services.get<entities::MainEntitiesService>();
  auto& queue = services.get<commands::CommandQueue>();
  const ecs::Entity command = queue.submit(Command{}, main);
  // Inside a running pass no further update is started: the command stays queued, and success
  // means only that it was submitted.
  if (services.get<entities::SystemService>().passGuard.running()) return {};
  // Shared with the callback, which outlives this call when the command is
  // still unanswered at its end.
  auto answer = std::make_shared<std::optional<Result<void>>>();
  main.registry.emplace<commands::CommandCallback>(
      command, commands::CommandCallback{[answer](const Result<ecs::MetaAny>& result) {
        *answer = result.hasValue() ? Result<void>() : Result<void>(result.error());
      }});
  // One update takes at most the queue's batch limit: as many updates as
  // the batches before the command need.
  const std::size_t updates = queue.batches.size() / commands::CommandQueue::kMaxBatchesPerUpdate + 2;
  // The division rounds down and the 2 covers the remainder: with a limit of 10, 25 batches would
  // allow 4 updates. The loop ends early once the callback has answered.
  for (std::size_t i = 0; i < updates && !answer->has_value(); ++i) runUpdate();
  // A command still unanswered counts as success; an error comes back only when the command
  // reported one.
  return answer->value_or(Result<void>());
}

}  // namespace

Result<void> undoNow(core::ServiceRegistry& services, utils::FunctionRef<void()> runUpdate) {
  return takeStepNow<UndoCommand>(services, canUndo(services), runUpdate);
}

Result<void> redoNow(core::ServiceRegistry& services, utils::FunctionRef<void()> runUpdate) {
  return takeStepNow<RedoCommand>(services, canRedo(services), runUpdate);
}

}  // namespace qor::editor
