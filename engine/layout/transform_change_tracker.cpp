#include "engine/layout/transform_change_tracker.h"

#include <algorithm>

#include "engine/designblocks/blocks/design/group_block.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/scene/scene_components.h"

namespace qor::layout {

namespace {

// Construct, update and destroy of T record the entity with `Flags`.
template <typename T, std::uint8_t Flags>
void listenToTransformInput(ecs::Registry& registry, TransformChangeTracker& tracker,
                            std::vector<ecs::ScopedConnection>& out) {
  using Tracker = TransformChangeTracker;
  out.emplace_back(registry.onConstruct<T>().template connect<&Tracker::record<Flags>>(tracker));
  out.emplace_back(registry.onUpdate<T>().template connect<&Tracker::record<Flags>>(tracker));
  out.emplace_back(registry.onDestroy<T>().template connect<&Tracker::record<Flags>>(tracker));
}

}  // namespace

TransformChangeTracker::~TransformChangeTracker() { disconnect(); }

void TransformChangeTracker::connect(ecs::Registry& registry) {
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  using T = TransformChangeTracker;
  listenToTransformInput<designblocks::DesignBlockFrame, T::kOwn>(registry, *this, connections_);
  listenToTransformInput<scene::EulerRotation, T::kOwn>(registry, *this, connections_);
  listenToTransformInput<scene::Scale, T::kOwn>(registry, *this, connections_);
  listenToTransformInput<scene::Parent, T::kBelow>(registry, *this, connections_);
  // A group or track passes its members on to its own reference ancestor.
  listenToTransformInput<designblocks::Group, T::kBelow>(registry, *this, connections_);
  listenToTransformInput<designblocks::Track, T::kBelow>(registry, *this, connections_);
  // Written or dropped by someone else: computed again, and what was
  // computed from them.
  listenToTransformInput<scene::LocalToParent, T::kBelow>(registry, *this, connections_);
  listenToTransformInput<scene::LocalToWorld, T::kBelow>(registry, *this, connections_);
  // A block that gets a list of children may become a tree root.
  connections_.emplace_back(registry.onConstruct<scene::Children>().connect<&T::record<T::kBelow>>(*this));
  // Everything before the connection is unknown.
  everything = true;
}

void TransformChangeTracker::disconnect() {
  connections_.clear();
  registry_ = nullptr;
  changes_.clear();
  everything = true;
}


}  // namespace qor::layout
