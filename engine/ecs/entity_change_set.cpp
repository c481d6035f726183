#include "engine/ecs/entity_change_set.h"

#include <algorithm>

namespace qor::ecs {

void EntityChangeSet::note(Entity entity, std::uint8_t flags) {
  if (entity == nullEntity) return;
  const std::uint32_t index = entityIndex(entity);
  if (index >= slot_.size()) slot_.resize(std::max<std::size_t>(index + 1, slot_.size() * 2), 0u);
  std::uint32_t& at = slot_[index];
  if (at != 0 && touched_[at - 1].block == entity) {
    touched_[at - 1].flags |= flags;
    return;
  }
  touched_.push_back(EntityChange{entity, flags});
  at = static_cast<std::uint32_t>(touched_.size());
}

void EntityChangeSet::forget(Entity entity) {
  const std::uint32_t index = entityIndex(entity);
  if (entity == nullEntity || index >= slot_.size() || slot_[index] == 0) return;
  EntityChange& change = touched_[slot_[index] - 1];
  if (change.block != entity) return;
  change = EntityChange{};
  slot_[index] = 0;
  ++forgotten_;
  // Closed up now and then: a record that forgets most of what it was
  // told (changes the reader sees before it takes them) stays as long as
  // what it keeps.
  constexpr std::size_t kFewForgotten = 64;
  if (forgotten_ > kFewForgotten && 2 * forgotten_ > touched_.size()) closeUp();
}

void EntityChangeSet::closeUp() {
  std::erase_if(touched_, [](const EntityChange& change) { return change.block == nullEntity; });
  for (std::size_t pos = 0; pos < touched_.size(); ++pos) {
    slot_[entityIndex(touched_[pos].block)] = static_cast<std::uint32_t>(pos + 1);
  }
  forgotten_ = 0;
}

void EntityChangeSet::take(std::vector<EntityChange>& out) {
  out.clear();
  out.swap(touched_);
  for (const EntityChange& change : out) {
    const std::uint32_t index = entityIndex(change.block);
    if (change.block != nullEntity && index < slot_.size()) slot_[index] = 0;
  }
  if (forgotten_ > 0) std::erase_if(out, [](const EntityChange& change) { return change.block == nullEntity; });
  forgotten_ = 0;
}

void EntityChangeSet::clear() {
  // Only the records' slots are set: clearing them costs what was noted,
  // not the highest entity index seen.
  for (const EntityChange& change : touched_) {
    const std::uint32_t index = entityIndex(change.block);
    if (change.block != nullEntity && index < slot_.size()) slot_[index] = 0;
  }
  touched_.clear();
  forgotten_ = 0;
}

}  // namespace qor::ecs
