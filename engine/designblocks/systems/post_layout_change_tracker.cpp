#include "engine/designblocks/systems/post_layout_change_tracker.h"

#include <algorithm>

#include "engine/designblocks/blocks/shapes/rect_shape_block.h"
#include "engine/designblocks/blocks/shapes/shape_props.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

namespace {

// Construct and update of T record the entity.
template <typename T>
void listen(ecs::Registry& registry, PostLayoutChangeTracker& tracker, std::vector<ecs::ScopedConnection>& out) {
  out.emplace_back(registry.onConstruct<T>().template connect<&PostLayoutChangeTracker::record>(tracker));
  out.emplace_back(registry.onUpdate<T>().template connect<&PostLayoutChangeTracker::record>(tracker));
}

}  // namespace

PostLayoutChangeTracker::~PostLayoutChangeTracker() { disconnect(); }

void PostLayoutChangeTracker::connect(ecs::Registry& registry) {
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  listen<DesignBlockFrame>(registry, *this, connections_);
  listen<DesignBlockShape>(registry, *this, connections_);
  listen<DesignBlockType>(registry, *this, connections_);
  listen<scene::Parent>(registry, *this, connections_);
  listen<RenderBlockConnections>(registry, *this, connections_);
  listen<RectShape>(registry, *this, connections_);
  listen<EllipseShape>(registry, *this, connections_);
  listen<LineShape>(registry, *this, connections_);
  listen<PolygonShape>(registry, *this, connections_);
  listen<StarShape>(registry, *this, connections_);
  listen<VectorPath>(registry, *this, connections_);
  connections_.emplace_back(registry.onDestroy<CachedShapePath>().connect<&PostLayoutChangeTracker::record>(*this));
  // Everything before the connection is unknown.
  everything = true;
}

void PostLayoutChangeTracker::disconnect() {
  connections_.clear();
  registry_ = nullptr;
  changes_.clear();
  everything = true;
}

void PostLayoutChangeTracker::take(std::vector<ecs::Entity>& out) {
  changes_.take(taken_);
  out.clear();
  out.reserve(taken_.size());
  for (const ecs::EntityChange& change : taken_) out.push_back(change.block);
}

}  // namespace qor::designblocks
