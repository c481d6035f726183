#include "engine/history/deferred_snapshots.h"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/ecs/registry.h"
#include "engine/history/history_buffers.h"
#include "engine/model/editor/editor_components.h"
#include "engine/entities/entities_service.h"
#include "engine/logger/logger_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/scene/sorting_order.h"
#include "engine/utils/abort.h"

namespace qor::editor {

namespace {

// Every deferred document of every buffer, oldest buffer first: asked for
// when a storage that the kept scenes need cannot be copied, before it
// changes.
void writeEveryDeferredSnapshot(core::ServiceRegistry& services) {
  auto& main = services.get<entities::MainEntitiesService>().registry;
  const auto* buffers = main.findStorage<HistoryBuffer>();
  if (buffers == nullptr) return;
  const std::vector<ecs::Entity> all(buffers->packed().begin(), buffers->packed().end());
  for (const ecs::Entity buffer : all) {
    const std::size_t count = main.get<HistoryBuffer>(buffer).snapshots.size();
    for (std::size_t index = 0; index < count; ++index) {
      if (auto written = writeSnapshotDocument(services, buffer, index); !written) {
        if (auto* logger = services.getService<logger::ILoggerService>()) {
          logger->log(logger::LogLevel::Error, "An undo step could not be kept: {}", written.error().getMessage());
        }
      }
    }
  }
}

// Made anew by the systems from what documents hold, often for every
// block at once (the draw order and the hit-test data when the order of
// the scene's children changes, the transforms and previous frames when
// the layout passes over everything).
std::span<const ecs::TypeId> derivedTypes() {
  static const ecs::TypeId derived[] = {
      ecs::typeId<scene::GlobalSortingOrder>(),
      ecs::typeId<hittest::HitTestData>(),
      ecs::typeId<designblocks::PreviousDesignBlockFrame>(),
      ecs::typeId<scene::LocalToParent>(),
      ecs::typeId<scene::LocalToWorld>(),
  };
  return derived;
}

// The derived types and the marks of a step to take, which the scene holds
// when its step is kept and loses once the step is taken: no document holds
// them.
std::span<const ecs::TypeId> typesNoDocumentHolds() {
  static const std::vector<ecs::TypeId> types = [] {
    std::vector<ecs::TypeId> all(derivedTypes().begin(), derivedTypes().end());
    all.push_back(ecs::typeId<NeedsHistorySnapshotTag>());
    all.push_back(ecs::typeId<HistoryEditName>());
    all.push_back(ecs::typeId<IncludeCameraStateInSnapshotTag>());
    return all;
  }();
  return types;
}

struct SnapshotPlace {
  ecs::Entity buffer = ecs::nullEntity;
  std::size_t index = 0;
};

// The snapshot that holds the kept state, if a buffer holds it.
SnapshotPlace placeOf(ecs::Registry& main, const ecs::KeptState* state) {
  const auto* buffers = main.findStorage<HistoryBuffer>();
  for (std::size_t pos = 0; state != nullptr && buffers != nullptr && pos < buffers->size(); ++pos) {
    const ecs::Entity buffer = buffers->at(pos);
    const auto& snapshots = std::as_const(main).get<HistoryBuffer>(buffer).snapshots;
    for (std::size_t index = 0; index < snapshots.size(); ++index) {
      const auto& deferred = snapshots[index].deferred;
      if (deferred != nullptr && deferred->state.get() == state) return {buffer, index};
    }
  }
  return {};
}

}  // namespace

Result<std::shared_ptr<DeferredSceneDocument>> deferSceneDocument(core::ServiceRegistry& services, ecs::Entity scene) {
  auto& serializer = services.get<serialize::ISerializer>();
  auto records = serializer.keepDocumentRecords(services, scene);
  if (!records) return records.error();
  auto deferred = std::make_shared<DeferredSceneDocument>();
  deferred->records = std::move(*records);
  deferred->scene = scene;
#ifndef NDEBUG
  if (auto written = serializer.saveScene(services, deferred->written, scene, kSnapshotDocumentOptions, false);
      !written) {
    return written.error();
  }
#endif
  auto& registry = services.get<entities::SceneEntitiesService>().registry;
  deferred->state = registry.keepState();
  registry.onUncopyableKeptStorage([&services] { writeEveryDeferredSnapshot(services); });
  return deferred;
}

Result<std::vector<std::uint8_t>> snapshotDocument(core::ServiceRegistry& services, const HistorySnapshot& snapshot) {
  // Bytes given to a snapshot are its document, deferred or not.
  if (snapshot.deferred == nullptr || !snapshot.sceneData.empty()) return snapshot.sceneData;
  const DeferredSceneDocument& deferred = *snapshot.deferred;
  std::vector<std::uint8_t> document;
  auto written = services.get<serialize::ISerializer>().saveKeptScene(services, document, *deferred.state,
                                                                      *deferred.records, deferred.scene,
                                                                      kSnapshotDocumentOptions);
  if (!written) return written.error();
#ifndef NDEBUG
  if (document != deferred.written) {
    utils::abortWithMessage("A deferred history snapshot differs from the scene it was taken of ({} bytes, not {})",
                            document.size(), deferred.written.size());
  }
#endif
  return document;
}

// The marks of a step to take differ between a step and the scene after it
// (the scene holds them until its step is taken): like the derived types,
// they make no block differ.
bool restoreKeptSnapshotScene(core::ServiceRegistry& services, const HistorySnapshot& snapshot) {
  if (snapshot.deferred == nullptr || !snapshot.sceneData.empty() || !snapshot.deferred->state->usable()) return false;
  const DeferredSceneDocument& deferred = *snapshot.deferred;
  return services.get<serialize::ISerializer>().restoreKeptScene(services, *deferred.state, *deferred.records,
                                                                  deferred.scene, typesNoDocumentHolds());
}

bool keptSnapshotLoads(core::ServiceRegistry& services, const HistorySnapshot& snapshot) {
  if (snapshot.deferred == nullptr || !snapshot.sceneData.empty() || !snapshot.deferred->state->usable()) return false;
  return services.get<serialize::ISerializer>().keptSceneLoads(services, *snapshot.deferred->state,
                                                               snapshot.deferred->scene);
}

Result<void> writeSnapshotDocument(core::ServiceRegistry& services, ecs::Entity buffer, std::size_t index) {
  auto& main = services.get<entities::MainEntitiesService>().registry;
  // The snapshot stays the same step: its document takes the place of its
  // kept scene, and nobody is told.
  auto& snapshots = main.get<HistoryBuffer>(buffer).snapshots;
  if (index >= snapshots.size() || snapshots[index].deferred == nullptr) return {};
  auto document = snapshotDocument(services, snapshots[index]);
  if (!document) return document.error();
  HistorySnapshot& snapshot = main.get<HistoryBuffer>(buffer).snapshots[index];
  snapshot.sceneData = std::move(*document);
  snapshot.deferred.reset();
  return {};
}

void keepDeferredSnapshotsInBudget(core::ServiceRegistry& services, const DeferredSnapshotBudget& budget) {
  auto& scene = services.get<entities::SceneEntitiesService>().registry;
  auto& main = services.get<entities::MainEntitiesService>().registry;
  const auto overBudget = [&] {
    const std::size_t bytes = std::min(budget.bytes, budget.bytesPerEntity * scene.alive());
    return scene.keptStates() > budget.snapshots || scene.keptBytes() > bytes;
  };
  while (overBudget()) {
    const std::size_t before = scene.keptStates();
    const SnapshotPlace oldest = placeOf(main, scene.oldestKeptState());
    if (oldest.buffer == ecs::nullEntity || !writeSnapshotDocument(services, oldest.buffer, oldest.index)) return;
    // A copy of the snapshot held elsewhere keeps the state.
    if (scene.keptStates() >= before) return;
  }
}

void refreshKeptSnapshot(core::ServiceRegistry& services, const DeferredSnapshotBudget& budget) {
  auto& scene = services.get<entities::SceneEntitiesService>().registry;
  auto& main = services.get<entities::MainEntitiesService>();
  const std::size_t bytes = scene.keptBytes();
  if (bytes <= std::max(budget.refreshBytes, budget.refreshBytesPerEntity * scene.alive())) return;
  if (const auto* pending = scene.findStorage<NeedsHistorySnapshotTag>(); pending != nullptr && !pending->empty()) {
    return;
  }
  const ecs::Entity buffer = getActiveHistoryBuffer(main);
  const HistoryBuffer& history = std::as_const(main.registry).get<HistoryBuffer>(buffer);
  if (history.currentIndex < 0 || static_cast<std::size_t>(history.currentIndex) >= history.snapshots.size()) return;
  const HistorySnapshot& current = history.snapshots[static_cast<std::size_t>(history.currentIndex)];
  DeferredSceneDocument* deferred = current.deferred.get();
  if (deferred == nullptr || !current.sceneData.empty() || !deferred->state->usable() ||
      bytes < 2 * deferred->lookedAtBytes || !scene.valid(deferred->scene)) {
    return;
  }
  deferred->lookedAtBytes = bytes;
  if (!services.get<serialize::ISerializer>().holdKeptSceneOrder(services, *deferred->state, deferred->scene,
                                                                 typesNoDocumentHolds())) {
    return;
  }
  // The copies the old state held go with it, once no other state needs
  // them.
  std::shared_ptr<ecs::KeptState> renewed = scene.keepState();
  services.get<serialize::ISerializer>().keptStateRenewed(*deferred->state, *renewed);
  deferred->state = std::move(renewed);
  deferred->lookedAtBytes = scene.keptBytes();
#ifndef NDEBUG
  std::vector<std::uint8_t> document;
  if (!services.get<serialize::ISerializer>().saveKeptScene(services, document, *deferred->state, *deferred->records,
                                                           deferred->scene, kSnapshotDocumentOptions) ||
      document != deferred->written) {
    utils::abortWithMessage("A history step kept anew writes another document than the one it was taken of");
  }
#endif
}

}  // namespace qor::editor
