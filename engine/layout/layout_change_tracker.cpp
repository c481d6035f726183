#include "engine/layout/layout_change_tracker.h"

#include <algorithm>

#include "engine/designblocks/blocks/design/group_block.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::layout {

namespace {

// Construct, update and destroy of T record `Flags`.
template <typename T, std::uint8_t Flags>
void listen(ecs::Registry& registry, LayoutChangeTracker& tracker, std::vector<ecs::ScopedConnection>& out) {
  out.emplace_back(registry.onConstruct<T>().template connect<&LayoutChangeTracker::record<Flags>>(tracker));
  out.emplace_back(registry.onUpdate<T>().template connect<&LayoutChangeTracker::record<Flags>>(tracker));
  out.emplace_back(registry.onDestroy<T>().template connect<&LayoutChangeTracker::record<Flags>>(tracker));
}

}  // namespace

LayoutChangeTracker::~LayoutChangeTracker() { disconnect(); }

void LayoutChangeTracker::connect(ecs::Registry& registry) {
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  using T = LayoutChangeTracker;
  listen<Position, T::kStyle>(registry, *this, connections_);
  listen<Size, T::kStyle>(registry, *this, connections_);
  listen<Margin, T::kStyle>(registry, *this, connections_);
  listen<FlexDirection, T::kStyle>(registry, *this, connections_);
  listen<scene::EulerRotation, T::kStyle>(registry, *this, connections_);
  listen<scene::Children, T::kChildren>(registry, *this, connections_);
  listen<scene::Parent, T::kParent>(registry, *this, connections_);
  listen<DoNotLayoutTag, T::kKind>(registry, *this, connections_);
  listen<designblocks::RenderBlockTag, T::kKind>(registry, *this, connections_);
  listen<designblocks::CanMeasureTag, T::kKind>(registry, *this, connections_);
  listen<designblocks::Group, T::kKind>(registry, *this, connections_);
  listen<designblocks::Track, T::kKind>(registry, *this, connections_);
  listen<designblocks::PageTag, T::kKind>(registry, *this, connections_);
  connections_.emplace_back(registry.onConstruct<NeedsLayoutTag>().connect<&T::record<T::kNeedsLayout>>(*this));
  connections_.emplace_back(
      registry.onConstruct<designblocks::DesignBlockFrame>().connect<&T::record<T::kFrame>>(*this));
  connections_.emplace_back(registry.onUpdate<designblocks::DesignBlockFrame>().connect<&T::record<T::kFrame>>(*this));
  // Everything before the connection is unknown.
  everything = true;
}

void LayoutChangeTracker::connectResources(ecs::Signal<void(const std::string&)>& finished) {
  resources_ = ecs::Sink(finished).connect<&LayoutChangeTracker::resourceFinished>(*this);
}

void LayoutChangeTracker::disconnect() {
  connections_.clear();
  resources_.release();
  registry_ = nullptr;
  changes_.clear();
  everything = true;
}


}  // namespace qor::layout
