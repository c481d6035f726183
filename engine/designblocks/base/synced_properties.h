// Synced properties: a change of a property that a block lists as outgoing
// is recorded on the block together with a callable that applies the new
// value to another block; the property synchronisation system replays it on
// every block that lists the property as incoming and matches its rules.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::designblocks {

struct SyncedProperties {
  bool enabled = true;
  bool sameBlockTypeOnly = true;
  bool sameParentOnly = false;
  bool sameSceneOnly = true;
  bool sameGroupIdOnly = false;
  std::uint32_t groupId = 0;
  std::set<std::string> outgoing;
  std::set<std::string> incoming;
  bool operator==(const SyncedProperties&) const = default;
};

using SyncApplyFn = std::function<void(core::ServiceRegistry&, ecs::Entity target)>;
// A replay that reads laid-out frames: the property synchronisation system
// runs it inside its pass, so it reads them through the view of that pass.
using SyncApplyInPassFn =
    std::function<void(core::ServiceRegistry&, const LaidOutScene& laidOut, ecs::Entity target)>;

// The changes recorded on a block since the last synchronisation, by
// property key. `takenOver` is set by the synchronisation system while it
// processes the record.
struct DirtySyncProperties {
  DirtySyncProperties() { changes.max_load_factor(1.0f); }
  explicit DirtySyncProperties(std::unordered_map<std::string, SyncApplyFn> initial) : changes(std::move(initial)) {
    changes.max_load_factor(1.0f);
  }
  std::unordered_map<std::string, SyncApplyFn> changes;
  bool takenOver = false;
};

// Set in the scene registry's context while recorded changes are replayed:
// changes that the replay itself makes are not recorded again, so a
// property never travels back and forth between two blocks.
struct SyncReplayInProgress {
  bool active = false;
};

namespace DesignBlockUtils {

// The scene of a block: the block itself when it is a scene, else walking up
// through Parent the first SceneRef value or the first scene met; a render
// block outside the tree continues with the block it renders for (the
// lowest entity of its connections); null when the walk ends without
// either.
ecs::Entity findSceneForSync(const ecs::Registry& registry, ecs::Entity block);

// Records a change of `key` on the block when the block is alive, has
// enabled SyncedProperties listing the key as outgoing, and no replay is
// running. A later change of the same key replaces the callable.
void markSyncedPropertyDirty(entities::SceneEntitiesService& entities, ecs::Entity block, const std::string& key,
                             const SyncApplyFn& apply);

// The replay as a plain callable that hands `apply` the view of the pass in
// progress.
SyncApplyFn applyInPass(SyncApplyInPassFn apply);

// Whether a change of the block may be recorded: the block is alive and has
// synced properties (the key and the replay are checked when recording).
bool mayRecordSyncedChange(const entities::SceneEntitiesService& entities, ecs::Entity block);

// Writes a property of the block through `write` (callable with an entity,
// answering a result with hasValue()) and, when that succeeded, records the
// change of `key` with the same write as the callable that applies it to a
// receiver. Blocks that may record nothing never build the callable. The
// write's result.
template <typename Write>
auto writeSyncedProperty(entities::SceneEntitiesService& entities, ecs::Entity block, const std::string& key,
                         const Write& write) {
  auto written = write(block);
  if (!written.hasValue() || !mayRecordSyncedChange(entities, block)) return written;
  markSyncedPropertyDirty(entities, block, key,
                          [write](core::ServiceRegistry&, ecs::Entity target) { (void)write(target); });
  return written;
}

// Whether another block would receive a change of one of the keys from the
// block (the receiver's enabled flag is not looked at).
bool hasSyncReceiver(entities::SceneEntitiesService& entities, ecs::Entity block,
                     const std::vector<std::string>& keys);

// The first enabled block from which the block takes `key`, or null.
ecs::Entity findSyncSource(entities::SceneEntitiesService& entities, ecs::Entity block, const std::string& key);

// Whether `candidate`'s rules accept `block` as partner; `blockScene` is the
// block's scene.
bool matchesSyncRules(const ecs::Registry& registry, ecs::Entity block, ecs::Entity blockScene,
                      ecs::Entity candidate, const SyncedProperties& rules);

}  // namespace DesignBlockUtils

}  // namespace qor::designblocks
