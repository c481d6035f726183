#include "engine/scene/sorting_order_change_tracker.h"

#include "engine/ecs/registry.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/scene/sorting_order.h"

namespace qor::scene {

namespace {

// Construct, update and destroy of T mark the order changed.
template <typename T>
void listenToOrderInput(ecs::Registry& registry, SortingOrderChangeTracker& tracker,
                        std::vector<ecs::ScopedConnection>& out) {
  out.emplace_back(registry.onConstruct<T>().template connect<&SortingOrderChangeTracker::record>(tracker));
  out.emplace_back(registry.onUpdate<T>().template connect<&SortingOrderChangeTracker::record>(tracker));
  out.emplace_back(registry.onDestroy<T>().template connect<&SortingOrderChangeTracker::record>(tracker));
}

}  // namespace

SortingOrderChangeTracker::~SortingOrderChangeTracker() { disconnect(); }

void SortingOrderChangeTracker::connect(ecs::Registry& registry) {
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  listenToOrderInput<Children>(registry, *this, connections_);
  listenToOrderInput<Parent>(registry, *this, connections_);
  listenToOrderInput<designblocks::CommonDesignBlockProps>(registry, *this, connections_);
  listenToOrderInput<SceneTag>(registry, *this, connections_);
  connections_.emplace_back(registry.onDestroy<GlobalSortingOrder>().connect<&SortingOrderChangeTracker::record>(*this));
  // Everything before the connection is unknown.
  changed = true;
}

void SortingOrderChangeTracker::disconnect() {
  connections_.clear();
  registry_ = nullptr;
  changed = true;
}

}  // namespace qor::scene
