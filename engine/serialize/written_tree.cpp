/*
 * Keeps a document's tree of blocks in slots found by entity index and brings it to a later state
 * of the registry. A slot counts just while its walk number equals walk_, so make drops the former
 * tree by raising one number. For a change, tellsChanges first decides, without touching the
 * slots, whether the changed blocks suffice; then applyChanges takes them out and puts them back.
 * add and remove keep the counts in under_ in step with the slots.
 */
#include "engine/serialize/written_tree.h"

#include <algorithm>
#include <unordered_map>

#include "engine/ecs/entity_marks.h"

#include "engine/model/scene/scene_components.h"

namespace qor::serialize {

// The walk number rules out removed slots and those of a former tree; comparing the entity rules
// out another version of the same index.
const WrittenTree::Slot* WrittenTree::member(ecs::Entity e) const {
  const Slot* slot = slots_.find(ecs::entityIndex(e));
  return slot != nullptr && slot->walk == walk_ && slot->entity == e ? slot : nullptr;
}

// With make, a slot left from a former tree starts again at zero members; without it, such a slot
// counts as absent.
WrittenTree::Under* WrittenTree::under(ecs::Entity parent, bool make) {
  Under* slot = make ? &under_.at(ecs::entityIndex(parent)) : under_.find(ecs::entityIndex(parent));
  if (slot == nullptr || slot->walk == walk_) return slot;
  if (!make) return nullptr;
  *slot = Under{walk_, 0};
  return slot;
}

std::uint32_t WrittenTree::membersUnder(ecs::Entity parent) const {
  const Under* slot = under_.find(ecs::entityIndex(parent));
  return slot != nullptr && slot->walk == walk_ ? slot->members : 0;
}

// Counts up without a test, so the block must not be a member yet; otherwise count_ and the
// parent's members would include it twice.
void WrittenTree::add(ecs::Entity e, std::uint32_t depth, ecs::Entity parent, bool written) {
  slots_.at(ecs::entityIndex(e)) = Slot{e, walk_, depth, parent, written};
  if (written) ++count_;
  if (parent != ecs::nullEntity) ++under(parent, true)->members;
}

// The block must be a member, as its slot is read without a null test. Walk 0 ends the membership
// because make never leaves walk_ at 0.
void WrittenTree::remove(ecs::Entity e) {
  Slot* slot = slots_.find(ecs::entityIndex(e));
  if (slot->parent != ecs::nullEntity) {
    if (Under* parent = under(slot->parent, false)) --parent->members;
  }
  if (slot->written) --count_;
  slot->walk = 0;
}

ecs::Entity WrittenTree::liveParent(const ecs::Registry& registry, ecs::Entity block, ecs::Entity* parent) {
  const auto* named = registry.tryGet<scene::Parent>(block);
  const ecs::Entity value = named != nullptr ? named->value : ecs::nullEntity;
  if (parent != nullptr) *parent = value;
  return value != ecs::nullEntity && registry.valid(value) ? value : ecs::nullEntity;
}

// A block under B under A gives 2; with most at 1, the second step gives no value.
std::optional<std::uint32_t> WrittenTree::depthOf(const ecs::Registry& registry, ecs::Entity block,
                                                  std::size_t most) {
  // A chain longer than the live entities comes back to itself.
  const std::size_t longest = std::min<std::size_t>(most, registry.alive());
  std::uint32_t steps = 0;
  for (ecs::Entity current = liveParent(registry, block); current != ecs::nullEntity;
       current = liveParent(registry, current)) {
    if (++steps > longest) return std::nullopt;
  }
  return steps;
}

bool WrittenTree::make(const ecs::Registry& registry, std::span<const ecs::Entity> written, std::size_t most) {
  // After a wrap to 0, old walk numbers could match again, so both stores are emptied and counting
  // restarts at 1.
  if (++walk_ == 0) {
    slots_.reset();
    under_.reset();
    walk_ = 1;
  }
  count_ = 0;
  // Stays false on the early returns below, so a half-built tree answers neither change nor tells.
  usable_ = false;
  std::vector<ecs::Entity> path;
  for (const ecs::Entity block : written) {
    if (const Slot* known = member(block)) {
      // The block may have entered earlier as an ancestor of another. Testing the flag keeps a
      // block listed twice from being counted twice.
      if (!known->written) {
        slots_.at(ecs::entityIndex(block)).written = true;
        ++count_;
      }
      continue;
    }
    // Up to the first member or the top, then each one's depth down again.
    path.clear();
    const Slot* known = nullptr;
    for (ecs::Entity current = block; current != ecs::nullEntity; current = liveParent(registry, current)) {
      known = member(current);
      if (known != nullptr) break;
      path.push_back(current);
      if (path.size() - 1 > std::min<std::size_t>(most, registry.alive())) return false;
    }
    const std::uint32_t base = known != nullptr ? known->depth + 1 : 0;
    if (base + path.size() - 1 > most) return false;
    // The path runs upwards from the block, so it is read backwards. With A known at depth 0 and a
    // path of C, B, base is 1: B gets 1 + (2 - 1 - 1) = 1 and C gets 2.
    for (std::size_t i = path.size(); i-- > 0;) {
      ecs::Entity parent = ecs::nullEntity;
      // The named parent is kept even when it is gone: its index then still shows members, so
      // tellsChanges notices a changed block that comes alive there.
      liveParent(registry, path[i], &parent);
      add(path[i], static_cast<std::uint32_t>(base + (path.size() - 1 - i)), parent, i == 0);
    }
  }
  usable_ = true;
  return true;
}

bool WrittenTree::tellsChanges(const ecs::Registry& registry, std::vector<Change>& changes, std::size_t most) const {
  // The changed members under the parents of each index.
  std::unordered_map<std::uint32_t, std::uint32_t> changedUnder;
  for (Change& change : changes) {
    if (const Slot* known = member(change.block)) {
      change.wasMember = true;
      change.wasWritten = known->written;
      change.wasParent = known->parent;
      change.wasDepth = known->depth;
      if (known->parent != ecs::nullEntity) ++changedUnder[ecs::entityIndex(known->parent)];
    }
  }
  for (Change& change : changes) {
    const bool alive = registry.valid(change.block);
    if (alive) change.depth = depthOf(registry, change.block, most);
    // A chain beyond the limit matters just for a block that is or was in the tree.
    if (alive && !change.depth && (change.written || change.wasMember)) return false;
    // Members that did not change stand under the block: they stand as deep
    // as before only where the block, alive, does.
    const auto changedMembers = changedUnder.find(ecs::entityIndex(change.block));
    // With 3 members under the block and 1 of them among the changes, stay is 2.
    const std::uint32_t stay =
        membersUnder(change.block) - (changedMembers != changedUnder.end() ? changedMembers->second : 0);
    if (stay > 0 && !(change.wasMember && change.depth && *change.depth == change.wasDepth)) return false;
  }
  return true;
}

bool WrittenTree::addChain(const ecs::Registry& registry, ecs::Entity block, std::uint32_t depth) {
  for (ecs::Entity above = liveParent(registry, block); above != ecs::nullEntity && member(above) == nullptr;
       above = liveParent(registry, above)) {
    ecs::Entity parent = ecs::nullEntity;
    liveParent(registry, above, &parent);
    // Keeps the unsigned depth from wrapping below zero; the false result makes change mark the
    // tree unusable.
    if (depth == 0) return false;
    add(above, --depth, parent, false);
  }
  return true;
}

bool WrittenTree::applyChanges(const ecs::Registry& registry, const std::vector<Change>& changes) {
  // Every former member leaves before the first add, so no count under an old parent remains.
  for (const Change& change : changes) {
    if (change.wasMember) remove(change.block);
  }
  for (const Change& change : changes) {
    // A former member goes back in even when the document no longer holds it, since other members
    // may stand under it. Dead blocks have no depth and stay out.
    if (!change.depth || (!change.written && !change.wasMember)) continue;
    if (const Slot* known = member(change.block)) {
      // Made a member already, as a parent of another changed block.
      if (change.written && !known->written) {
        slots_.at(ecs::entityIndex(change.block)).written = true;
        ++count_;
      }
      continue;
    }
    ecs::Entity parent = ecs::nullEntity;
    liveParent(registry, change.block, &parent);
    add(change.block, *change.depth, parent, change.written);
    if (!addChain(registry, change.block, *change.depth)) return false;
  }
  return true;
}

bool WrittenTree::tells(const ecs::Registry& registry, std::span<const ecs::Entity> written, std::size_t most) {
  if (!usable_ || count_ != written.size()) return false;
  ecs::EntityMarks held;
  held.start();
  for (const ecs::Entity block : written) {
    const Slot* known = member(block);
    if (known == nullptr || !known->written) return false;
    held.mark(block);
  }
  bool same = true;
  std::unordered_map<std::uint32_t, std::uint32_t> counted;
  slots_.forEach([&](Slot& slot) {
    if (slot.walk != walk_) return;
    ecs::Entity parent = ecs::nullEntity;
    const ecs::Entity live = registry.valid(slot.entity) ? liveParent(registry, slot.entity, &parent) : parent;
    same = same && registry.valid(slot.entity) && parent == slot.parent && depthOf(registry, slot.entity, most) == slot.depth &&
           (live == ecs::nullEntity || member(live) != nullptr) &&
           slot.written == held.marked(slot.entity);
    if (slot.parent != ecs::nullEntity) ++counted[ecs::entityIndex(slot.parent)];
  });
  std::size_t total = 0;
  for (const auto& [index, members] : counted) {
    const Under* slot = under_.find(index);
    same = same && slot != nullptr && slot->walk == walk_ && slot->members == members;
    total += members;
  }
  // Summing every current count catches one kept for an index that no member names as parent,
  // which the loop over counted never visits.
  std::size_t under = 0;
  under_.forEach([&](Under& slot) {
    if (slot.walk == walk_) under += slot.members;
  });
  return same && under == total;
}

}  // namespace qor::serialize
