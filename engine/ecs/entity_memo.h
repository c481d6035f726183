// Values computed for entities during one walk, reusable from walk to walk
// without allocating: the walk's marks (EntityMarks) tell which entities
// hold a value of this walk, and a slot per entity index holds the value.
// Starting a walk forgets every value in constant time; the slots are made
// page by page as indexes are stored.
#pragma once

#include <utility>

#include "engine/ecs/entity.h"
#include "engine/ecs/entity_marks.h"
#include "engine/ecs/entity_slots.h"

namespace qor::ecs {

template <typename T>
class EntityMemo {
 public:
  // Forgets the values of the previous walk.
  void start() { stored_.start(); }
  // The value this walk stored for the entity, or null.
  const T* find(Entity e) const { return stored_.marked(e) ? values_.find(entityIndex(e)) : nullptr; }
  const T& store(Entity e, T value) {
    T& slot = values_.at(entityIndex(e));
    stored_.mark(e);
    slot = std::move(value);
    return slot;
  }

 private:
  EntityMarks stored_;
  EntitySlots<T> values_;
};

}  // namespace qor::ecs
