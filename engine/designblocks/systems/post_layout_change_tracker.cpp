/*
 * Turns registry signals into two records the post-layout pass consumes: the set of touched
 * entities, and the changes to which blocks a walk reaches or post-lays out in every pass. Signal
 * handlers only note entities; the work happens when the pass calls connect, then take, then
 * walks. A whole walk calls startWalk first and keepWalked per block reached, while a walk over
 * some pages skips startWalk and adds to what is kept. The record belongs to one registry, so
 * switching registries goes through disconnect, which drops it and demands a full pass.
 */
#include "engine/designblocks/systems/post_layout_change_tracker.h"

#include <algorithm>

#include "engine/designblocks/base/design_block.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/graphic_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/types/enums.h"

namespace qor::designblocks {

namespace {

// Construct and update of T record the entity.
template <typename T>
void listen(ecs::Registry& registry, PostLayoutChangeTracker& tracker, std::vector<ecs::ScopedConnection>& out) {
  out.emplace_back(registry.onConstruct<T>().template connect<&PostLayoutChangeTracker::record>(tracker));
  out.emplace_back(registry.onUpdate<T>().template connect<&PostLayoutChangeTracker::record>(tracker));
}

// Construct, update and destroy of T change the walk; with `alsoRecord`,
// construct and update record the entity as well.
template <typename T>
void listenToWalk(ecs::Registry& registry, PostLayoutChangeTracker& tracker, std::vector<ecs::ScopedConnection>& out,
                  bool alsoRecord = false) {
  // Destroy stays outside this choice: an entity that loses T changes the walk but is not itself
  // recorded as touched.
  if (alsoRecord) {
    out.emplace_back(registry.onConstruct<T>().template connect<&PostLayoutChangeTracker::recordBoth>(tracker));
    out.emplace_back(registry.onUpdate<T>().template connect<&PostLayoutChangeTracker::recordBoth>(tracker));
  } else {
    out.emplace_back(registry.onConstruct<T>().template connect<&PostLayoutChangeTracker::recordWalkChange>(tracker));
    out.emplace_back(registry.onUpdate<T>().template connect<&PostLayoutChangeTracker::recordWalkChange>(tracker));
  }
  out.emplace_back(registry.onDestroy<T>().template connect<&PostLayoutChangeTracker::recordWalkChange>(tracker));
}

// Construct and destroy of T change the walk.
template <typename T>
void listenToPresence(ecs::Registry& registry, PostLayoutChangeTracker& tracker,
                      std::vector<ecs::ScopedConnection>& out) {
  // Updates are left out because the walk asks whether such a component is there, not what it
  // holds: editing a Text value alters no walk.
  out.emplace_back(registry.onConstruct<T>().template connect<&PostLayoutChangeTracker::recordWalkChange>(tracker));
  out.emplace_back(registry.onDestroy<T>().template connect<&PostLayoutChangeTracker::recordWalkChange>(tracker));
}

}  // namespace

PostLayoutChangeTracker::~PostLayoutChangeTracker() { disconnect(); }

void PostLayoutChangeTracker::connect(ecs::Registry& registry, DesignBlocksRegistry& types) {
  // The pass calls this each time it runs, so a repeat for the same registry must return here;
  // going on would discard the pending record and force a full pass.
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  // A new frame makes a block the walk post-lays out.
  connections_.emplace_back(
      registry.onConstruct<DesignBlockFrame>().connect<&PostLayoutChangeTracker::recordBoth>(*this));
  // Not a walk change, as the walk tests just for the presence of a frame. Counted as one,
  // resizing 65 blocks would overflow the 64 entries of walkChanges and cause a whole walk.
  connections_.emplace_back(registry.onUpdate<DesignBlockFrame>().connect<&PostLayoutChangeTracker::record>(*this));
  listen<DesignBlockShape>(registry, *this, connections_);
  listenToWalk<DesignBlockType>(registry, *this, connections_, true);
  listen<scene::Parent>(registry, *this, connections_);
  listenToWalk<scene::Children>(registry, *this, connections_);
  listenToWalk<scene::RootSceneTag>(registry, *this, connections_);
  listenToWalk<types::ContentFillMode>(registry, *this, connections_);
  listenToWalk<Fill>(registry, *this, connections_);
  listenToWalk<DesignBlockKind>(registry, *this, connections_);
  listenToPresence<GraphicProps>(registry, *this, connections_);
  listenToPresence<editor::CroppableTag>(registry, *this, connections_);
  listenToPresence<Text>(registry, *this, connections_);
  listenToPresence<editor::TextIsBeingEditedTag>(registry, *this, connections_);
  listen<RenderBlockConnections>(registry, *this, connections_);
  // The props a shape type draws its owner's outline from.
  std::vector<ecs::StorageBase*> outlines;
  types.forEach([&](IDesignBlock& type) {
    ecs::StorageBase* props = type.outlineProps(registry);
    // Types may share one props storage; connecting it twice would run the handler twice per
    // signal.
    if (props != nullptr && std::find(outlines.begin(), outlines.end(), props) == outlines.end()) {
      outlines.push_back(props);
    }
  });
  for (ecs::StorageBase* props : outlines) {
    connections_.emplace_back(props->onConstruct().connect<&PostLayoutChangeTracker::record>(*this));
    connections_.emplace_back(props->onUpdate().connect<&PostLayoutChangeTracker::record>(*this));
  }
  connections_.emplace_back(registry.onDestroy<CachedShapePath>().connect<&PostLayoutChangeTracker::record>(*this));
  // Everything before the connection is unknown.
  everything = true;
  walkChanged = true;
}

void PostLayoutChangeTracker::disconnect() {
  connections_.clear();
  registry_ = nullptr;
  changes_.clear();
  everything = true;
  walkChanged = true;
  // Entity values of the old registry could recur in the next one, so the kept blocks must stop
  // matching.
  startWalk();
}

void PostLayoutChangeTracker::startWalk() {
  // Records stay in walked_ but no longer match: one kept in walk 4 is ignored once walk_ is 5.
  ++walk_;
  places_ = 0;
  everyPass.clear();
  walkChanges.clear();
}

void PostLayoutChangeTracker::keepWalked(ecs::Entity block, const IDesignBlock& type, bool postLaidOutEveryPass,
                                         ecs::Entity page) {
  const std::uint32_t index = ecs::entityIndex(block);
  // At least doubles: with 100 records, index 100 grows to 200 and index 500 to 501.
  if (index >= walked_.size()) walked_.resize(std::max<std::size_t>(index + 1, walked_.size() * 2));
  walked_[index] = WalkedBlock{block, walk_, places_++, &type, postLaidOutEveryPass, page};
  // Appending keeps the list in ascending place, which the pass relies on when merging it with
  // touched blocks. Before a walk over some pages, their blocks must be erased from it, or they
  // would be listed twice.
  if (postLaidOutEveryPass) everyPass.push_back(block);
}

void PostLayoutChangeTracker::take(std::vector<ecs::Entity>& out) {
  changes_.take(taken_);
  out.clear();
  out.reserve(taken_.size());
  // An entity handed over may have been destroyed since it was noted, so the receiver checks
  // validity.
  for (const ecs::EntityChange& change : taken_) out.push_back(change.block);
}

}  // namespace qor::designblocks
