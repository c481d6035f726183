/*
 * Condenses registry signals into a short list of entities plus the numbers some of them lost, and
 * falls back to `changed` alone when that list would grow too long. While the flag is set, further
 * signals are ignored.
 */
#include "engine/scene/sorting_order_change_tracker.h"

#include <utility>

#include "engine/ecs/change_listening.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/scene/scene_components.h"
#include "engine/scene/sorting_order.h"

namespace qor::scene {

SortingOrderChangeTracker::~SortingOrderChangeTracker() { disconnect(); }

void SortingOrderChangeTracker::connect(ecs::Registry& registry) {
  // A repeated call keeps the noted changes and adds no second set of connections.
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  ecs::listenToChanges<Children, &SortingOrderChangeTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<Parent, &SortingOrderChangeTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<designblocks::CommonDesignBlockProps, &SortingOrderChangeTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<SceneTag, &SortingOrderChangeTracker::record>(registry, *this, connections_);
  // Only losing a number is listened to, since numbering itself adds them.
  connections_.emplace_back(
      registry.onDestroy<GlobalSortingOrder>().connect<&SortingOrderChangeTracker::recordDropped>(*this));
  // Everything before the connection is unknown.
  changed = true;
}

void SortingOrderChangeTracker::disconnect() {
  connections_.clear();
  registry_ = nullptr;
  changed = true;
  clearChanges();
}

void SortingOrderChangeTracker::recordDropped(ecs::Registry& registry, ecs::Entity entity) {
  if (changed) return;
  // Told before the value goes.
  const auto* order = std::as_const(registry).tryGet<GlobalSortingOrder>(entity);
  // An entity can lose a number repeatedly and is listed each time; the 65th entry sets `changed`.
  if (order == nullptr || dropped.size() >= kMostChanges) {
    changed = true;
    return;
  }
  dropped.push_back({entity, order->value});
  // Also noted here so that its present page is looked up.
  record(registry, entity);
}

}  // namespace qor::scene
