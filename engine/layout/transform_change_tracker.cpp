#include "engine/layout/transform_change_tracker.h"

#include <algorithm>

#include "engine/ecs/change_listening.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/scene/scene_components.h"

namespace qor::layout {

TransformChangeTracker::~TransformChangeTracker() { disconnect(); }

void TransformChangeTracker::connect(ecs::Registry& registry) {
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  using T = TransformChangeTracker;
  ecs::listenToChanges<designblocks::DesignBlockFrame, &T::record<T::kOwn>>(registry, *this, connections_);
  ecs::listenToChanges<scene::EulerRotation, &T::record<T::kOwn>>(registry, *this, connections_);
  ecs::listenToChanges<scene::Scale, &T::record<T::kOwn>>(registry, *this, connections_);
  ecs::listenToChanges<scene::Parent, &T::record<T::kBelow>>(registry, *this, connections_);
  // A group or track passes its members on to its own reference ancestor.
  ecs::listenToChanges<designblocks::Group, &T::record<T::kBelow>>(registry, *this, connections_);
  ecs::listenToChanges<designblocks::Track, &T::record<T::kBelow>>(registry, *this, connections_);
  // Written or dropped by someone else: computed again, and what was
  // computed from them.
  ecs::listenToChanges<scene::LocalToParent, &T::record<T::kBelow>>(registry, *this, connections_);
  ecs::listenToChanges<scene::LocalToWorld, &T::record<T::kBelow>>(registry, *this, connections_);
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
