// The visited set of a walk over entities, reusable from walk to walk
// without allocating: a slot per entity index holds the number of the walk
// that last marked it and the marked entity (so that another version of the
// same index is not taken for it). Starting a walk forgets every mark in
// constant time; the slots grow to the largest index marked.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ecs/entity.h"

namespace qor::ecs {

class EntityMarks {
 public:
  // Forgets the marks of the previous walk.
  void start() {
    if (++walk_ == 0) {
      std::fill(slots_.begin(), slots_.end(), Slot{});
      walk_ = 1;
    }
  }
  // Marks the entity; false when this walk marked it already.
  bool mark(Entity e) {
    const std::uint32_t index = entityIndex(e);
    if (index >= slots_.size()) slots_.resize(std::max<std::size_t>(index + 1, slots_.size() * 2));
    Slot& slot = slots_[index];
    if (slot.walk == walk_ && slot.entity == e) return false;
    slot = Slot{walk_, e};
    return true;
  }
  bool marked(Entity e) const {
    const std::uint32_t index = entityIndex(e);
    return index < slots_.size() && slots_[index].walk == walk_ && slots_[index].entity == e;
  }

 private:
  struct Slot {
    std::uint32_t walk = 0;
    Entity entity = nullEntity;
  };
  std::vector<Slot> slots_;
  std::uint32_t walk_ = 1;
};

}  // namespace qor::ecs
