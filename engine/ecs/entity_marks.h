// The visited set of a walk over entities, reusable from walk to walk
// without allocating: a slot per entity index holds the number of the walk
// that last marked it and the marked entity (so that another version of the
// same index is not taken for it). Starting a walk forgets every mark in
// constant time; the slots are made page by page as indexes are marked.
#pragma once

#include <cstdint>

#include "engine/ecs/entity.h"
#include "engine/ecs/entity_slots.h"

namespace qor::ecs {

class EntityMarks {
 public:
  // Forgets the marks of the previous walk.
  void start() {
    if (++walk_ == 0) {
      slots_.reset();
      walk_ = 1;
    }
  }
  // Marks the entity; false when this walk marked it already.
  bool mark(Entity e) {
    Slot& slot = slots_.at(entityIndex(e));
    if (slot.walk == walk_ && slot.entity == e) return false;
    slot = Slot{walk_, e};
    return true;
  }
  bool marked(Entity e) const {
    const Slot* slot = slots_.find(entityIndex(e));
    return slot != nullptr && slot->walk == walk_ && slot->entity == e;
  }

 private:
  struct Slot {
    std::uint32_t walk = 0;
    Entity entity = nullEntity;
  };
  EntitySlots<Slot> slots_;
  std::uint32_t walk_ = 1;
};

}  // namespace qor::ecs
