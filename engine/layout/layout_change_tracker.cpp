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
  touched_.clear();
  std::fill(slot_.begin(), slot_.end(), 0u);
  everything = true;
}

void LayoutChangeTracker::take(std::vector<Change>& out) {
  out.clear();
  out.swap(touched_);
  for (const Change& change : out) {
    const std::uint32_t index = ecs::entityIndex(change.block);
    if (index < slot_.size()) slot_[index] = 0;
  }
}

void LayoutChangeTracker::note(ecs::Entity block, std::uint8_t flags) {
  if (block == ecs::nullEntity) return;
  const std::uint32_t index = ecs::entityIndex(block);
  if (index >= slot_.size()) slot_.resize(std::max<std::size_t>(index + 1, slot_.size() * 2), 0u);
  std::uint32_t& at = slot_[index];
  if (at != 0 && touched_[at - 1].block == block) {
    touched_[at - 1].flags |= flags;
    return;
  }
  // A new entity, or a new version of an index recorded before (the old one
  // keeps its record).
  touched_.push_back(Change{block, flags});
  at = static_cast<std::uint32_t>(touched_.size());
}

}  // namespace qor::layout
