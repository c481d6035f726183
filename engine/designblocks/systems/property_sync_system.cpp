#include "engine/designblocks/systems/property_sync_system.h"

#include <unordered_map>
#include <vector>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/entities/system_pass.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/utils/flag_scope.h"

namespace qor::designblocks {

namespace {

std::vector<ecs::Entity> snapshot(const ecs::StorageBase* storage) {
  std::vector<ecs::Entity> out;
  if (storage) {
    for (ecs::Entity e : *storage) out.push_back(e);
  }
  return out;
}


}  // namespace

void PropertySyncSystem::update(core::ServiceRegistry& services) const {
  auto& entities = services.get<entities::SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;
  const entities::ComponentEventsMute mute(entities);

  // Both sets are fixed before any callable runs: a callable that records a
  // change or gives a block SyncedProperties acts from the next pass on.
  const std::vector<ecs::Entity> sources = snapshot(registry.findStorage<DirtySyncProperties>());
  const std::vector<ecs::Entity> targets = snapshot(registry.findStorage<SyncedProperties>());

  for (ecs::Entity source : sources) {
    if (!registry.valid(source) || !registry.allOf<DirtySyncProperties>(source)) continue;
    std::unordered_map<std::string, SyncApplyFn> changes;
    registry.patch<DirtySyncProperties>(source, [&](DirtySyncProperties& dirty) {
      if (!dirty.takenOver) {
        dirty.takenOver = true;
        changes = std::move(dirty.changes);
        dirty.changes.clear();
      }
    });
    if (changes.empty()) continue;
    const auto* own = std::as_const(registry).tryGet<SyncedProperties>(source);
    if (!own || !registry.allOf<DesignBlockType>(source)) {
      registry.remove<DirtySyncProperties>(source);
      continue;
    }
    const ecs::Entity scene = DesignBlockUtils::findSceneForSync(registry, source);
    if (scene == ecs::nullEntity && own->sameSceneOnly) {
      registry.remove<DirtySyncProperties>(source);
      continue;
    }
    {
      // Marks the replay for its whole length, also when a callable throws.
      const utils::FlagScope replay(registry.ctx().emplace<SyncReplayInProgress>().active);
      for (ecs::Entity target : targets) {
        if (target == source || !registry.valid(target)) continue;
        const auto* rules = std::as_const(registry).tryGet<SyncedProperties>(target);
        if (!rules || rules->incoming.empty() || !rules->enabled) continue;
        // Copied: a callable may change the target's rules.
        const SyncedProperties targetRules = *rules;
        if (!DesignBlockUtils::matchesSyncRules(registry, source, scene, target, targetRules)) continue;
        for (const auto& [key, apply] : changes) {
          if (!targetRules.incoming.contains(key) || !apply) continue;
          if (!registry.valid(target)) break;
          // A replayed write is the host's setter again: it runs at a door
          // of the frame's pass, where it may bring the scene up to date (a
          // rotation turns about the laid-out frame's centre).
          const entities::SystemPassDoor door(services);
          apply(services, target);
        }
      }
    }
    if (registry.valid(source)) registry.remove<DirtySyncProperties>(source);
  }
}

}  // namespace qor::designblocks
