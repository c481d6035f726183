#include "engine/ecs/registry.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/utils/abort.h"

namespace qor::ecs {

Registry::~Registry() {
  // Kept states outlive their registry only as handles that hold nothing.
  spoilKeptStates();
  context_.clear();
  while (!storages_.empty()) {
    std::unique_ptr<StorageBase> last = std::move(storages_.back());
    storages_.pop_back();
    byType_[last->type()] = nullptr;
  }
}

Entity Registry::create() {
  guardEntities();
  Entity e;
  if (alive_ < entities_.size()) {
    e = entities_[alive_];
  } else {
    const std::size_t index = entities_.size();
    if (index > kMaxEntityIndex) utils::abortWithMessage("Entity registry is full ({} entities)", index);
    e = makeEntity(static_cast<std::uint32_t>(index), 0);
    noteEntityAt(static_cast<std::uint32_t>(index));
    notePositionOf(static_cast<std::uint32_t>(index));
    entities_.push_back(e);
    try {
      positions_.push_back(static_cast<std::uint32_t>(index));
    } catch (...) {
      entities_.pop_back();
      throw;
    }
  }
  ++alive_;
  ++changes_;
  if (!signalsHeld_) created_.publish(*this, e);
  return e;
}

Entity Registry::create(Entity hint) {
  const std::uint32_t index = entityIndex(hint);
  if (hint == nullEntity || index > kMaxEntityIndex) return create();
  guardEntities();
  // Indices up to the hint that were never handed out become released slots.
  while (entities_.size() <= index) {
    const auto next = static_cast<std::uint32_t>(entities_.size());
    noteEntityAt(next);
    notePositionOf(next);
    entities_.push_back(makeEntity(next, 0));
    try {
      positions_.push_back(next);
    } catch (...) {
      entities_.pop_back();
      throw;
    }
  }
  const std::uint32_t pos = positions_[index];
  if (pos < alive_) return create();
  // Move the slot to the front of the released range and take it.
  if (pos != alive_) {
    const Entity other = entities_[alive_];
    noteEntityAt(pos);
    notePositionOf(entityIndex(other));
    notePositionOf(index);
    entities_[pos] = other;
    positions_[entityIndex(other)] = pos;
    positions_[index] = alive_;
  }
  noteEntityAt(alive_);
  entities_[alive_] = hint;
  ++alive_;
  ++changes_;
  if (!signalsHeld_) created_.publish(*this, hint);
  return hint;
}

void Registry::release(Entity e) {
  guardEntities();
  const std::uint32_t index = entityIndex(e);
  const std::uint32_t pos = positions_[index];
  const std::uint32_t lastAlive = alive_ - 1;
  if (pos != lastAlive) {
    const Entity other = entities_[lastAlive];
    noteEntityAt(pos);
    notePositionOf(entityIndex(other));
    notePositionOf(index);
    entities_[pos] = other;
    positions_[entityIndex(other)] = pos;
    positions_[index] = lastAlive;
  }
  noteEntityAt(lastAlive);
  entities_[lastAlive] = makeEntity(index, entityVersion(e) + 1);
  --alive_;
  ++changes_;
}

void Registry::reverseOrder() {
  guardEntities();
  holdEntityListWhole();
  std::reverse(entities_.begin(), entities_.begin() + static_cast<std::ptrdiff_t>(alive_));
  for (std::size_t pos = 0; pos < alive_; ++pos) positions_[entityIndex(entities_[pos])] = static_cast<std::uint32_t>(pos);
  for (const std::unique_ptr<StorageBase>& storage : storages_) storage->reverse();
  ++changes_;
}

void Registry::destroy(Entity e) {
  if (!valid(e)) return;
  // Storages made by listeners during the walk are not visited.
  for (std::size_t pos = storages_.size(); pos > 0; --pos) {
    if (pos > storages_.size()) continue;
    StorageBase& s = *storages_[pos - 1];
    if (!s.contains(e)) continue;
    s.remove(e);
  }
  if (valid(e)) release(e);
}

void Registry::destroyBatch(std::span<const Entity> batch) {
  // By entity index: the entity's place in the batch plus one, so that in a
  // large batch a storage smaller than the batch is searched through its own
  // entities. Two versions of one index in the batch: every storage goes
  // through the batch.
  if (batch.empty()) return;
  constexpr std::size_t kLargeBatch = 256;
  std::vector<std::uint32_t> place;
  std::vector<std::uint32_t> found;
  bool byStorage = batch.size() >= kLargeBatch;
  for (std::size_t i = 0; byStorage && i < batch.size(); ++i) {
    const std::uint32_t index = entityIndex(batch[i]);
    if (index >= place.size()) place.resize(index + 1, 0);
    if (place[index] == 0) {
      place[index] = static_cast<std::uint32_t>(i + 1);
    } else if (batch[place[index] - 1] != batch[i]) {
      byStorage = false;
    }
  }
  const auto inBatch = [&](Entity e) -> std::uint32_t {
    const std::uint32_t index = entityIndex(e);
    const std::uint32_t at = index < place.size() ? place[index] : 0;
    return at != 0 && batch[at - 1] == e ? at : 0;
  };
  for (std::size_t pos = storages_.size(); pos > 0; --pos) {
    if (pos > storages_.size()) continue;
    StorageBase& s = *storages_[pos - 1];
    if (s.empty()) continue;
    if (byStorage && s.size() < batch.size()) {
      // The batch's entities the storage holds, removed in batch order. When
      // listeners changed the storage otherwise meanwhile, the batch is
      // gone through as well.
      // From the last packed entity: a batch given newest first is found in
      // its own order.
      found.clear();
      const std::span<const Entity> packed = s.packed();
      for (auto it = packed.rbegin(); it != packed.rend(); ++it) {
        if (const std::uint32_t at = inBatch(*it)) found.push_back(at - 1);
      }
      if (!std::is_sorted(found.begin(), found.end())) std::sort(found.begin(), found.end());
      const std::uint64_t before = s.packedChanges();
      std::uint64_t removed = 0;
      for (const std::uint32_t i : found) {
        if (valid(batch[i]) && s.remove(batch[i])) ++removed;
      }
      if (s.packedChanges() == before + removed) continue;
    }
    for (const Entity e : batch) {
      if (valid(e)) s.remove(e);
    }
  }
  for (const Entity e : batch) {
    if (valid(e)) release(e);
  }
}

void Registry::clear() {
  for (std::size_t pos = storages_.size(); pos > 0; --pos) {
    if (pos > storages_.size()) continue;
    StorageBase& s = *storages_[pos - 1];
    if (s.empty()) continue;
    s.clear();
  }
  while (alive_ > 0) release(entities_[alive_ - 1]);
}

StorageBase& Registry::storageLike(const StorageBase& like) {
  if (StorageBase* found = storage(like.type())) return *found;
  return addStorage(like.type(), like.makeEmpty(*this));
}

void Registry::swapContents(Registry& other) {
  if (&other == this) return;
  // Every storage either side lacks is made first: making one may throw,
  // and then nothing has been exchanged yet. The exchange itself only swaps
  // vectors.
  for (std::size_t pos = 0; pos < storages_.size(); ++pos) other.storageLike(*storages_[pos]);
  for (std::size_t pos = 0; pos < other.storages_.size(); ++pos) storageLike(*other.storages_[pos]);
  guardAll();
  other.guardAll();
  entities_.swap(other.entities_);
  positions_.swap(other.positions_);
  std::swap(alive_, other.alive_);
  ++changes_;
  ++other.changes_;
  for (std::size_t pos = 0; pos < storages_.size(); ++pos) {
    StorageBase& own = *storages_[pos];
    own.swapContents(*other.storage(own.type()));
  }
}

bool Registry::adoptComponents(Registry& from) {
  if (&from == this) return false;
  for (std::size_t pos = 0; pos < from.storages_.size(); ++pos) {
    const StorageBase& theirs = *from.storages_[pos];
    if (theirs.empty()) continue;
    if (const StorageBase* own = storage(theirs.type()); own != nullptr && !own->empty()) return false;
    for (const Entity e : theirs.packed()) {
      if (!valid(e)) return false;
    }
  }
  // As in swapContents: the storages are made before anything moves.
  std::vector<bool> received(byType_.size(), false);
  for (std::size_t pos = 0; pos < from.storages_.size(); ++pos) {
    const StorageBase& theirs = *from.storages_[pos];
    if (theirs.empty()) continue;
    storageLike(theirs);
    if (theirs.type() >= received.size()) received.resize(theirs.type() + 1, false);
    received[theirs.type()] = true;
  }
  for (std::size_t pos = 0; pos < from.storages_.size(); ++pos) {
    StorageBase& theirs = *from.storages_[pos];
    if (theirs.type() >= received.size() || !received[theirs.type()]) continue;
    storage(theirs.type())->swapContents(theirs);
  }
  // Told once everything is in place, in this registry's storage order;
  // storages that listeners make meanwhile are not visited.
  const std::size_t count = storages_.size();
  for (std::size_t pos = 0; pos < count; ++pos) {
    StorageBase& own = *storages_[pos];
    if (own.type() < received.size() && received[own.type()]) own.announceAll();
  }
  return true;
}

StorageBase& Registry::addStorage(TypeId id, std::unique_ptr<StorageBase> storage) {
  if (id >= byType_.size()) byType_.resize(id + 1, nullptr);
  StorageBase& added = *storage;
  // Every kept state is older than the storage: it is empty in all of them.
  added.order_ = storages_.size();
  added.markAllKept();
  storages_.push_back(std::move(storage));
  byType_[id] = &added;
  return added;
}

StorageBase& Registry::makeStorage(TypeId id, StorageMaker make) {
  return addStorage(id, std::unique_ptr<StorageBase>(make(*this)));
}

void Registry::requireValid(Entity e, const char* what) const {
  if (!valid(e)) {
    utils::abortWithMessage("Entity registry: {} on an entity that is not valid (entity {}, version {})", what,
                            entityIndex(e), entityVersion(e));
  }
}

}  // namespace qor::ecs
