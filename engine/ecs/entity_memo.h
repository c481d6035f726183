// Values computed for entities during one walk, reusable from walk to walk
// without allocating: the walk's marks (EntityMarks) tell which entities
// hold a value of this walk, and a slot per entity index holds the value.
// Starting a walk forgets every value in constant time; the slots grow to
// the largest index stored.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/entity_marks.h"

namespace qor::ecs {

template <typename T>
class EntityMemo {
 public:
  // Forgets the values of the previous walk.
  void start() { stored_.start(); }
  // The value this walk stored for the entity, or null.
  const T* find(Entity e) const { return stored_.marked(e) ? &values_[entityIndex(e)] : nullptr; }
  const T& store(Entity e, T value) {
    const std::uint32_t index = entityIndex(e);
    if (index >= values_.size()) values_.resize(std::max<std::size_t>(index + 1, values_.size() * 2));
    stored_.mark(e);
    values_[index] = std::move(value);
    return values_[index];
  }

 private:
  EntityMarks stored_;
  std::vector<T> values_;
};

}  // namespace qor::ecs
