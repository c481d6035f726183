/*
 * Turns registry signals into per-block change flags for the layout pass. Connecting binds each
 * listened component to an instantiation of one recording template, so the kind of change is fixed
 * at compile time and the handler only merges a flag into the shared change set. Connecting and
 * disconnecting both leave the tracker demanding a full layout, since changes made while nobody
 * listened are lost.
 */
#include "engine/layout/layout_change_tracker.h"

#include <algorithm>

#include "engine/ecs/change_listening.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::layout {

LayoutChangeTracker::~LayoutChangeTracker() { disconnect(); }

// Calling this again with the same registry keeps the pending record. Any other call goes through
// disconnect(), which also drops the resource connection, so connectResources() has to come after
// this.
void LayoutChangeTracker::connect(ecs::Registry& registry) {
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  using T = LayoutChangeTracker;
  ecs::listenToChanges<Position, &T::record<T::kStyle>>(registry, *this, connections_);
  ecs::listenToChanges<Size, &T::record<T::kStyle>>(registry, *this, connections_);
  ecs::listenToChanges<Margin, &T::record<T::kStyle>>(registry, *this, connections_);
  ecs::listenToChanges<FlexDirection, &T::record<T::kStyle>>(registry, *this, connections_);
  ecs::listenToChanges<scene::EulerRotation, &T::record<T::kStyle>>(registry, *this, connections_);
  // Flags combine per block: a new Size and a new Parent give 1 | 4 = 5, which replaces() matches
  // against 2 | 4 | 8 = 14; a new Size alone gives 1 and does not match.
  ecs::listenToChanges<scene::Children, &T::record<T::kChildren>>(registry, *this, connections_);
  ecs::listenToChanges<scene::Parent, &T::record<T::kParent>>(registry, *this, connections_);
  ecs::listenToChanges<DoNotLayoutTag, &T::record<T::kKind>>(registry, *this, connections_);
  ecs::listenToChanges<designblocks::RenderBlockTag, &T::record<T::kKind>>(registry, *this, connections_);
  ecs::listenToChanges<designblocks::CanMeasureTag, &T::record<T::kKind>>(registry, *this, connections_);
  ecs::listenToChanges<designblocks::Group, &T::record<T::kKind>>(registry, *this, connections_);
  ecs::listenToChanges<designblocks::Track, &T::record<T::kKind>>(registry, *this, connections_);
  ecs::listenToChanges<designblocks::PageTag, &T::record<T::kKind>>(registry, *this, connections_);
  // Only construction counts here, so taking the tag off a block again records nothing.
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
  // With the pointer null, a later connect() to the same registry subscribes again instead of
  // returning early.
  registry_ = nullptr;
  // The recorded entities mean nothing in another registry; the full layout requested below covers
  // what is dropped.
  changes_.clear();
  everything = true;
}


}  // namespace qor::layout
