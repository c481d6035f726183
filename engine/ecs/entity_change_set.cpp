#include "engine/ecs/entity_change_set.h"

#include <algorithm>

namespace qor::ecs {

void EntityChangeSet::note(Entity entity, std::uint8_t flags) {
  if (entity == nullEntity) return;
  std::uint32_t& at = slot_.at(entityIndex(entity));
  if (at != 0 && touched_[at - 1].block == entity) {
    touched_[at - 1].flags |= flags;
    return;
  }
  touched_.push_back(EntityChange{entity, flags});
  at = static_cast<std::uint32_t>(touched_.size());
}

void EntityChangeSet::forget(Entity entity) {
  std::uint32_t* at = entity != nullEntity ? slot_.find(entityIndex(entity)) : nullptr;
  if (at == nullptr || *at == 0) return;
  EntityChange& change = touched_[*at - 1];
  if (change.block != entity) return;
  change = EntityChange{};
  *at = 0;
  ++forgotten_;
  // Closed up now and then: a record that forgets most of what it was
  // told (changes the reader sees before it takes them) stays as long as
  // what it keeps.
  constexpr std::size_t kFewForgotten = 64;
  if (forgotten_ > kFewForgotten && 2 * forgotten_ > touched_.size()) closeUp();
}

void EntityChangeSet::clearSlot(Entity entity) {
  if (entity == nullEntity) return;
  if (std::uint32_t* at = slot_.find(entityIndex(entity))) *at = 0;
}

void EntityChangeSet::closeUp() {
  std::erase_if(touched_, [](const EntityChange& change) { return change.block == nullEntity; });
  for (std::size_t pos = 0; pos < touched_.size(); ++pos) {
    slot_.at(entityIndex(touched_[pos].block)) = static_cast<std::uint32_t>(pos + 1);
  }
  forgotten_ = 0;
}

void EntityChangeSet::take(std::vector<EntityChange>& out) {
  out.clear();
  out.swap(touched_);
  for (const EntityChange& change : out) clearSlot(change.block);
  if (forgotten_ > 0) std::erase_if(out, [](const EntityChange& change) { return change.block == nullEntity; });
  forgotten_ = 0;
}

void EntityChangeSet::clear() {
  // Only the records' slots are set: clearing them costs what was noted,
  // not the highest entity index seen.
  for (const EntityChange& change : touched_) clearSlot(change.block);
  touched_.clear();
  forgotten_ = 0;
}

}  // namespace qor::ecs
