// Values computed for entities during one walk, reusable from walk to walk
// without allocating, as EntityMarks are: a slot per entity index holds the
// number of the walk that stored it, the entity (so that another version of
// the same index is not taken for it) and the value. Starting a walk forgets
// every value in constant time; the slots grow to the largest index stored.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/ecs/entity.h"

namespace qor::ecs {

template <typename T>
class EntityMemo {
 public:
  // Forgets the values of the previous walk.
  void start() {
    if (++walk_ == 0) {
      std::fill(slots_.begin(), slots_.end(), Slot{});
      walk_ = 1;
    }
  }
  // The value this walk stored for the entity, or null.
  const T* find(Entity e) const {
    const std::uint32_t index = entityIndex(e);
    if (index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[index];
    return slot.walk == walk_ && slot.entity == e ? &slot.value : nullptr;
  }
  const T& store(Entity e, T value) {
    const std::uint32_t index = entityIndex(e);
    if (index >= slots_.size()) slots_.resize(std::max<std::size_t>(index + 1, slots_.size() * 2));
    Slot& slot = slots_[index];
    slot = Slot{walk_, e, std::move(value)};
    return slot.value;
  }

 private:
  struct Slot {
    std::uint32_t walk = 0;
    Entity entity = nullEntity;
    T value{};
  };
  std::vector<Slot> slots_;
  std::uint32_t walk_ = 1;
};

}  // namespace qor::ecs
