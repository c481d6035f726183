/*
 * Records the undo steps. When the queued command runs, HistorySnapshotSystem looks for a marked
 * scene, captures it together with its selection, page and edit name, and clears the marks. The
 * snapshot then goes into the active buffer behind the current step, replacing the steps that
 * could be redone. Last, the budget for deferred documents is applied, which may write older ones.
 */
#include "engine/history/history_snapshot_system.h"

#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/singleton_component.h"
#include "engine/history/deferred_snapshots.h"
#include "engine/history/history_buffers.h"
#include "engine/logger/logger_service.h"
#include "engine/model/editor/editor_components.h"
#include "engine/model/selection/selection_components.h"
#include "engine/model/settings/qor_settings.h"
#include "engine/scene/current_page.h"
#include "engine/scene/current_page_candidates.h"
#include "engine/serialize/serializer.h"

namespace qor::editor {

namespace {

// Every selected entity, from the last of the tag's storage to the first.
std::vector<ecs::Entity> selectedEntities(ecs::Registry& registry) {
  std::vector<ecs::Entity> selected;
  const auto* tags = registry.findStorage<selection::SelectedTag>();
  // Counts down from the size, so a missing or empty storage gives an empty list.
  for (std::size_t pos = tags ? tags->size() : 0; pos > 0; --pos) selected.push_back(tags->at(pos - 1));
  return selected;
}

template <typename T>
void clearStorage(ecs::Registry& registry) {
  auto* storage = registry.findStorage<T>();
  if (storage == nullptr || storage->empty()) return;
  // A copy, since each removal changes the storage.
  const std::vector<ecs::Entity> tagged(storage->begin(), storage->end());
  for (const ecs::Entity entity : tagged) registry.remove<T>(entity);
}

// Clears the marks of every scene entity, not just the captured one, so none leaks its name or
// camera flag into a later step.
void clearSnapshotMarkers(ecs::Registry& registry) {
  clearStorage<NeedsHistorySnapshotTag>(registry);
  clearStorage<HistoryEditName>(registry);
  clearStorage<IncludeCameraStateInSnapshotTag>(registry);
}

}  // namespace

Result<HistorySnapshot> captureSnapshot(core::ServiceRegistry& services, ecs::Entity scene) {
  auto& sceneEntities = services.get<entities::SceneEntitiesService>();
  auto& registry = sceneEntities.registry;
  HistorySnapshot snapshot;
  // The document is written when a step needs it (deferred_snapshots.h).
  auto deferred = deferSceneDocument(services, scene);
  // A scene that cannot be kept ends the capture here, before any buffer has been touched.
  if (!deferred) return deferred.error();
  snapshot.deferred = std::move(*deferred);
  if (const auto* name = registry.tryGet<HistoryEditName>(scene)) snapshot.editName = name->value;
  auto& main = services.get<entities::MainEntitiesService>();
  const auto& insets = getSingletonComponent<settings::QORSettings>(main.registry).camera.safeAreaInsets;
  auto* candidates = services.getService<scene::CurrentPageCandidates>();
  if (candidates != nullptr) candidates->connect(registry);
  snapshot.currentPage = scene::findCurrentPage(sceneEntities, designblocks::LaidOutScene::duringPass(registry), scene,
                                                insets, candidates);
  snapshot.includesCameraState = registry.allOf<IncludeCameraStateInSnapshotTag>(scene);
  snapshot.selection = selectedEntities(registry);
  return snapshot;
}

void appendSnapshot(HistoryBuffer& buffer, HistorySnapshot snapshot) {
  // Drops the steps after the current one. With four snapshots and index 1, two remain; the new
  // one becomes the third and the index 2. An index of -1 empties the list, and the new snapshot
  // gets index 0.
  buffer.snapshots.resize(static_cast<std::size_t>(buffer.currentIndex + 1));
  if (buffer.snapshots.size() < kMaxHistorySnapshots) {
    ++buffer.currentIndex;
  } else {
    // At the limit the oldest snapshot goes and the index stays: the others move down by one, so
    // it names the snapshot appended next.
    buffer.snapshots.erase(buffer.snapshots.begin());
  }
  buffer.snapshots.push_back(std::move(snapshot));
}

std::optional<commands::CommandBuffer> HistorySnapshotSystem::update(ecs::Entity entity,
                                                                     const CreateHistorySnapshotIfNeeded&,
                                                                     core::ServiceRegistry& services) const {
  auto& main = services.get<entities::MainEntitiesService>();
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  // Benchmarks measure the engine with the history recording nothing.
  static const bool snapshotsOff = std::getenv("QOR_BENCH_NO_HISTORY_SNAPSHOTS") != nullptr;
  const auto* pending = registry.findStorage<NeedsHistorySnapshotTag>();
  // Several commands may be queued for one mark; those after the first end here, successfully.
  if (snapshotsOff || pending == nullptr || pending->empty()) {
    clearSnapshotMarkers(registry);
    return commands::succeed(main, entity, ecs::MetaAny());
  }
  // Only the scene at the end of the tag's storage is captured, even if more are marked.
  const ecs::Entity scene = pending->at(pending->size() - 1);
  Result<HistorySnapshot> snapshot = captureSnapshot(services, scene);
  // Must follow the capture, which reads the name and camera marks, and comes before the failure
  // check so that a failed capture is not tried again by the next command.
  clearSnapshotMarkers(registry);
  if (!snapshot) {
    // A step that cannot be undone to is no step: nothing is stored.
    if (auto* logger = services.getService<logger::ILoggerService>()) {
      logger->log(logger::LogLevel::Error, "No undo step recorded: {}", snapshot.error().getMessage());
    }
    return commands::fail(main, entity, snapshot.error());
  }
  const ecs::Entity buffer = getActiveHistoryBuffer(main);
  // Patched only after a successful capture, so a failure keeps the redo steps as well.
  main.registry.patch<HistoryBuffer>(buffer, [&](HistoryBuffer& history) { appendSnapshot(history, std::move(*snapshot)); });
  // Runs after the append, so that the new snapshot counts towards the budget.
  keepDeferredSnapshotsInBudget(services);
  return commands::succeed(main, entity, ecs::MetaAny());
}

std::unique_ptr<HistorySnapshotSystem> makeHistorySnapshotSystem(entities::MainEntitiesService& main) {
  return std::make_unique<HistorySnapshotSystem>(main);
}

}  // namespace qor::editor
