// The entities touched since the record was last taken, each listed once
// with the union of the kinds of change seen (bit flags that the owner
// defines). Change trackers fill one from registry signals, and the pass
// that reads them takes the whole record at once.
//
// Invariant: `touched_` lists every entity at most once, and an entity is
// listed exactly when `slot_[entityIndex(entity)]` holds its position in
// `touched_` plus one. A newer version of a recorded index gets a record of
// its own (the old one keeps its record). A record forgotten keeps its
// place in `touched_` with the null entity, which take leaves out, until
// the forgotten records are most of them: then the others close up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/entity_slots.h"

namespace qor::ecs {

struct EntityChange {
  Entity block = nullEntity;
  std::uint8_t flags = 0;
};

class EntityChangeSet {
 public:
  // Adds `flags` to the entity's record, making one if it has none; the
  // null entity is ignored.
  void note(Entity entity, std::uint8_t flags);
  // Drops the entity's record, if it has one: an entity that went, whose
  // handle a block made later with the same id would otherwise inherit.
  void forget(Entity entity);
  // Hands the records over (into `out`, which is cleared first) and starts
  // a new record.
  void take(std::vector<EntityChange>& out);
  // Drops every record.
  void clear();
  bool empty() const { return touched_.size() == forgotten_; }
  // The flags recorded for the entity, 0 for none.
  std::uint8_t flagsOf(Entity entity) const {
    const std::uint32_t* at = slot_.find(entityIndex(entity));
    if (at == nullptr || *at == 0) return 0;
    const EntityChange& change = touched_[*at - 1];
    return change.block == entity ? change.flags : 0;
  }

 private:
  std::vector<EntityChange> touched_;
  // By entity index: the position of the entity in `touched_` plus one, or 0.
  EntitySlots<std::uint32_t> slot_;
  // The forgotten records in `touched_`.
  std::size_t forgotten_ = 0;
  void closeUp();
  void clearSlot(Entity entity);
};

}  // namespace qor::ecs
