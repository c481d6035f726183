// The entity list of a kept state as its registry reads it (see
// kept_entity_list.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/place_notes.h"
#include "engine/ecs/registry.h"

namespace qor::ecs {

// The entity list of a kept state where it changed since: the count of
// entities alive then, and either both lists whole, or their lengths then
// and the state's value at every place noted since (sorted, once each; the
// other places hold what the registry holds now).
struct Registry::KeptEntities {
  std::uint32_t alive = 0;
  bool whole = false;
  std::vector<Entity> entities;
  std::vector<std::uint32_t> positions;
  std::size_t entityCount = 0;
  std::size_t positionCount = 0;
  std::vector<PlaceNote<Entity>> entityNotes;
  std::vector<PlaceNote<std::uint32_t>> positionNotes;
};

}  // namespace qor::ecs
