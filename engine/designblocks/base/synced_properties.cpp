/*
 * Records changes of synced properties on a block and finds the blocks such changes go to or come
 * from. A change lands in DirtySyncProperties as one apply function per key, unless a replay is
 * under way. The two searches walk the blocks that have SyncedProperties, test each candidate's
 * key list and then its rules through matchesSyncRules. They look up the searching block's scene
 * once and pass it in, since finding a scene can mean climbing the tree.
 */
#include "engine/designblocks/base/synced_properties.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks::DesignBlockUtils {

namespace {

// Candidates in storage order: the last added first.
std::vector<ecs::Entity> syncedBlocks(const ecs::Registry& registry) {
  std::vector<ecs::Entity> out;
  if (const auto* storage = registry.findStorage<SyncedProperties>()) {
    for (ecs::Entity e : *storage) out.push_back(e);
  }
  return out;
}

const std::string* typeKey(const ecs::Registry& registry, ecs::Entity e) {
  const auto* type = std::as_const(registry).tryGet<DesignBlockType>(e);
  return type ? &type->key : nullptr;
}

// The guard sits in the registry's context, and a missing one means no replay. While it is active
// markSyncedPropertyDirty records nothing, so the values a replay writes do not start another
// round.
bool replaying(const ecs::Registry& registry) {
  const auto* guard = registry.ctx().find<SyncReplayInProgress>();
  return guard != nullptr && guard->active;
}

}  // namespace

SyncApplyFn applyInPass(SyncApplyInPassFn apply) {
  // The LaidOutScene is made on each call, from the registry of the services passed in, and not
  // when the function is wrapped.
  return [apply = std::move(apply)](core::ServiceRegistry& services, ecs::Entity target) {
    const auto& registry = services.get<entities::SceneEntitiesService>().registry;
    apply(services, LaidOutScene::duringPass(registry), target);
  };
}

ecs::Entity findSceneForSync(const ecs::Registry& registry, ecs::Entity block) {
  ecs::Entity current = block;
  // A tree has fewer levels than the registry has entities; the bound keeps
  // a broken parent chain from looping.
  for (std::size_t steps = 0; steps <= registry.alive() && registry.valid(current); ++steps) {
    // A scene answers for itself, and a direct reference saves the climb; Parent is followed only
    // for a block with neither.
    if (registry.allOf<scene::SceneTag>(current)) return current;
    if (const auto* ref = std::as_const(registry).tryGet<scene::SceneRef>(current)) return ref->value;
    if (const auto* parent = std::as_const(registry).tryGet<scene::Parent>(current)) {
      current = parent->value;
      continue;
    }
    // A render block (a fill, a shape, an effect) lies outside the tree: it
    // belongs to the scene of the block it renders for, the first of them
    // by entity when several share it.
    const auto* connections = std::as_const(registry).tryGet<RenderBlockConnections>(current);
    if (connections == nullptr || !registry.allOf<RenderBlockTag>(current)) return ecs::nullEntity;
    ecs::Entity owner = ecs::nullEntity;
    for (const ecs::Entity connected : connections->connections) {
      // Connections to dead entities and to other render blocks are passed over. Taking the lowest
      // entity makes the result independent of the order of the connections: owners 7 and 3 give 3
      // either way. The outer loop then goes on from that owner.
      if (!registry.valid(connected) || registry.allOf<RenderBlockTag>(connected)) continue;
      if (owner == ecs::nullEntity || ecs::toIntegral(connected) < ecs::toIntegral(owner)) owner = connected;
    }
    if (owner == ecs::nullEntity) return ecs::nullEntity;
    current = owner;
  }
  return ecs::nullEntity;
}

// In both searches the rules are the candidate's, whichever way the change flows; the block adds
// only its group, type, parent and scene. A rule that is off is skipped, so with all of them off
// every candidate matches. A type or parent missing on either side fails its rule, so two blocks
// without a parent do not count as siblings.
bool matchesSyncRules(const ecs::Registry& registry, ecs::Entity block, ecs::Entity blockScene,
                      ecs::Entity candidate, const SyncedProperties& rules) {
  if (rules.sameGroupIdOnly) {
    const auto* own = std::as_const(registry).tryGet<SyncedProperties>(block);
    if (!own || own->groupId != rules.groupId) return false;
  }
  if (rules.sameBlockTypeOnly) {
    const std::string* a = typeKey(registry, candidate);
    const std::string* b = typeKey(registry, block);
    if (!a || !b || *a != *b) return false;
  }
  if (rules.sameParentOnly) {
    const auto* a = std::as_const(registry).tryGet<scene::Parent>(candidate);
    const auto* b = std::as_const(registry).tryGet<scene::Parent>(block);
    if (!a || !b || a->value != b->value) return false;
  }
  // Tested last because it may climb the tree, while the rules above read only a component of each
  // block.
  if (rules.sameSceneOnly && findSceneForSync(registry, candidate) != blockScene) return false;
  return true;
}

void markSyncedPropertyDirty(entities::SceneEntitiesService& entities, ecs::Entity block, const std::string& key,
                             const SyncApplyFn& apply) {
  ecs::Registry& registry = entities.registry;
  if (!registry.valid(block) || replaying(registry)) return;
  const auto* synced = std::as_const(registry).tryGet<SyncedProperties>(block);
  if (!synced || !synced->enabled || !synced->outgoing.contains(key)) return;
  // A second change of the same key replaces the stored apply function, so the map keeps one entry
  // per key, with the latest function.
  if (registry.allOf<DirtySyncProperties>(block)) {
    registry.patch<DirtySyncProperties>(block, [&](DirtySyncProperties& dirty) { dirty.changes[key] = apply; });
    return;
  }
  std::unordered_map<std::string, SyncApplyFn> changes;
  changes.max_load_factor(1.0f);
  changes.emplace(key, apply);
  registry.emplace<DirtySyncProperties>(block, std::move(changes));
}

// Tells only that the component is there; markSyncedPropertyDirty still checks the enabled flag
// and the key, so true does not promise that a change gets recorded.
bool mayRecordSyncedChange(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  return entities.registry.valid(block) && entities.registry.allOf<SyncedProperties>(block);
}

bool hasSyncReceiver(entities::SceneEntitiesService& entities, ecs::Entity block,
                     const std::vector<std::string>& keys) {
  const ecs::Registry& registry = entities.registry;
  const auto* own = std::as_const(registry).tryGet<SyncedProperties>(block);
  if (!own) return false;
  bool anyOutgoing = false;
  for (const std::string& key : keys) anyOutgoing = anyOutgoing || own->outgoing.contains(key);
  if (!anyOutgoing) return false;
  const ecs::Entity scene = findSceneForSync(registry, block);
  // A block that syncs only within its scene but has none gets no partner, so the walk over the
  // candidates is spared.
  if (scene == ecs::nullEntity && own->sameSceneOnly) return false;
  for (ecs::Entity candidate : syncedBlocks(registry)) {
    if (candidate == block) continue;
    const auto& rules = std::as_const(registry).get<SyncedProperties>(candidate);
    bool listsKey = false;
    for (const std::string& key : keys) listsKey = listsKey || rules.incoming.contains(key);
    if (listsKey && matchesSyncRules(registry, block, scene, candidate, rules)) return true;
  }
  return false;
}

ecs::Entity findSyncSource(entities::SceneEntitiesService& entities, ecs::Entity block, const std::string& key) {
  const ecs::Registry& registry = entities.registry;
  const auto* own = std::as_const(registry).tryGet<SyncedProperties>(block);
  if (!own || !own->incoming.contains(key)) return ecs::nullEntity;
  const ecs::Entity scene = findSceneForSync(registry, block);
  if (scene == ecs::nullEntity && own->sameSceneOnly) return ecs::nullEntity;
  for (ecs::Entity candidate : syncedBlocks(registry)) {
    if (candidate == block) continue;
    const auto& rules = std::as_const(registry).get<SyncedProperties>(candidate);
    // The first match wins, so among several possible sources the storage order decides. The key
    // lookup comes before the rules, which may have to find the candidate's scene.
    if (rules.enabled && rules.outgoing.contains(key) && matchesSyncRules(registry, block, scene, candidate, rules)) {
      return candidate;
    }
  }
  return ecs::nullEntity;
}

}  // namespace qor::designblocks::DesignBlockUtils
