/*
 * Keeps per-block records in tables indexed by entity index, and turns registry signals into notes
 * of what the next pass must walk. Each slot also stores the full entity, so a block that reuses
 * an index does not inherit what was kept for the one before it. Slots carry the number of the
 * walk or pass that wrote them, so raising a counter outdates old entries without clearing the
 * tables. A block's type has to be kept before the block is marked processed.
 */
#include "engine/designblocks/systems/design_blocks_walk_tracker.h"

#include <algorithm>

#include "engine/designblocks/base/design_block.h"
#include "engine/ecs/change_listening.h"
#include "engine/ecs/registry.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

DesignBlocksWalkTracker::~DesignBlocksWalkTracker() { disconnect(); }

void DesignBlocksWalkTracker::connect(ecs::Registry& registry) {
  // Repeated calls with the same registry keep the records and add no second set of connections.
  if (registry_ == &registry) return;
  disconnect();
  registry_ = &registry;
  ecs::listenToChanges<scene::Parent, &DesignBlocksWalkTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<scene::Children, &DesignBlocksWalkTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<scene::SceneRef, &DesignBlocksWalkTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<scene::RootSceneTag, &DesignBlocksWalkTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<RootElement, &DesignBlocksWalkTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<GeneratedDesignBlockTag, &DesignBlocksWalkTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<GeneratorRelationship, &DesignBlocksWalkTracker::record>(registry, *this, connections_);
  ecs::listenToChanges<GeneratedBlocks, &DesignBlocksWalkTracker::record>(registry, *this, connections_);
  // The type key needs its own handlers: a replaced type must also drop the kept pointer, and a
  // removed one the pending request as well.
  connections_.emplace_back(registry.onConstruct<DesignBlockType>().connect<&DesignBlocksWalkTracker::record>(*this));
  connections_.emplace_back(registry.onUpdate<DesignBlockType>().connect<&DesignBlocksWalkTracker::dropType>(*this));
  connections_.emplace_back(registry.onDestroy<DesignBlockType>().connect<&DesignBlocksWalkTracker::blockGoes>(*this));
  // These come on top of the `record` connections above, because `record` is silent while `muted`
  // is above 0 and the parent counters must rise even then.
  connections_.emplace_back(registry.onDestroy<scene::Children>().connect<&DesignBlocksWalkTracker::parentMayGo>(*this));
  connections_.emplace_back(registry.onConstruct<scene::Parent>().connect<&DesignBlocksWalkTracker::parentMade>(*this));
  connections_.emplace_back(registry.onUpdate<scene::Parent>().connect<&DesignBlocksWalkTracker::parentMade>(*this));
  // Everything before the connection is unknown.
  treeChanged = true;
  ++parentChanges;
  parentsGone = true;
}

void DesignBlocksWalkTracker::disconnect() {
  // The connections end first, while the registry they point into still exists.
  connections_.clear();
  registry_ = nullptr;
  everyFrame.clear();
  types_.clear();
  anchors_.clear();
  made_.clear();
  changed.clear();
  requested_.clear();
  treeChanged = true;
  ++parentChanges;
  parentsGone = true;
}

void DesignBlocksWalkTracker::keepType(ecs::Entity block, const IDesignBlock& type) {
  const std::uint32_t index = ecs::entityIndex(block);
  // Doubling keeps growth rare when indices climb one by one: with 64 slots, index 64 gives
  // max(65, 128) = 128, while index 300 gives 301.
  if (index >= types_.size()) types_.resize(std::max<std::size_t>(index + 1, types_.size() * 2));
  // A fresh entry has walk and pass 0, and both counters start at 1, so the block counts as
  // neither reached nor processed until processed() stamps it.
  types_[index] = KeptType{block, &type};
}

void DesignBlocksWalkTracker::anchor(ecs::Entity block, ecs::Entity page) {
  const std::uint32_t index = ecs::entityIndex(block);
  if (index >= anchors_.size()) anchors_.resize(std::max<std::size_t>(index + 1, anchors_.size() * 2));
  anchors_[index] = Anchor{block, page, walk_};
}

void DesignBlocksWalkTracker::processed(ecs::Entity block) {
  const std::uint32_t index = ecs::entityIndex(block);
  // Without a kept type nothing is stamped, and a pending request stays pending.
  if (index >= types_.size() || types_[index].block != block) return;
  types_[index].walk = walk_;
  types_[index].pass = pass_;
  // What was asked for the block so far this update sees.
  requested_.forget(block);
}

bool DesignBlocksWalkTracker::reached(ecs::Entity block) const {
  const std::uint32_t index = ecs::entityIndex(block);
  return index < types_.size() && types_[index].block == block && types_[index].walk == walk_;
}

bool DesignBlocksWalkTracker::processedInThisPass(ecs::Entity block) const {
  const std::uint32_t index = ecs::entityIndex(block);
  return index < types_.size() && types_[index].block == block && types_[index].pass == pass_;
}

void DesignBlocksWalkTracker::generated(ecs::Entity block) {
  const std::uint32_t index = ecs::entityIndex(block);
  if (index >= made_.size()) made_.resize(std::max<std::size_t>(index + 1, made_.size() * 2));
  made_[index] = Made{block, pass_};
}

bool DesignBlocksWalkTracker::awaitsItsFirstUpdate(ecs::Entity block) const {
  // `pass_` keeps its number after endPass(), so without this test a block generated but never
  // processed would go on having its changes ignored between passes.
  if (!passRunning_) return false;
  const std::uint32_t index = ecs::entityIndex(block);
  return index < made_.size() && made_[index].block == block && made_[index].pass == pass_ &&
         !processedInThisPass(block);
}

void DesignBlocksWalkTracker::requestUpdate(ecs::Entity block) {
  // While no registry is connected there is nothing to check against, and the request is noted as
  // it is.
  if (registry_ != nullptr && !(registry_->valid(block) && registry_->allOf<DesignBlockType>(block))) return;
  requested_.note(block, 0);
}

void DesignBlocksWalkTracker::takeRequests(std::vector<ecs::Entity>& out) {
  requested_.take(taken_);
  out.clear();
  out.reserve(taken_.size());
  for (const ecs::EntityChange& change : taken_) out.push_back(change.block);
}

void DesignBlocksWalkTracker::dropType(ecs::Registry& /*registry*/, ecs::Entity entity) {
  // Calls noteChange directly, not `record`, so a replaced type is noted even for a generated
  // block still awaiting its first update.
  if (muted == 0) noteChange(entity);
  const std::uint32_t index = ecs::entityIndex(entity);
  // Happens even while muted, since the old type object no longer fits the block; the walk and
  // pass stamps go with it.
  if (index < types_.size()) types_[index] = KeptType{};
}

bool DesignBlocksWalkTracker::linkedToListingParent(const ecs::Registry& registry, ecs::Entity block) {
  const auto* parent = registry.valid(block) ? registry.tryGet<scene::Parent>(block) : nullptr;
  // A parent without a list of children sends no Children destroy signal when it goes, so its
  // child has to be remembered individually.
  return parent != nullptr && registry.valid(parent->value) && registry.allOf<scene::Children>(parent->value);
}

void DesignBlocksWalkTracker::blockGoes(ecs::Registry& registry, ecs::Entity entity) {
  // The anchor is left in place, so the change noted here can still be traced to the block's page.
  dropType(registry, entity);
  requested_.forget(entity);
}

}  // namespace qor::designblocks
