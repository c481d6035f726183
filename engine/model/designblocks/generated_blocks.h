// Blocks the engine generates for others: the mark, the generator, the
// blocks generated for a block, and the originating block.
#pragma once

#include <vector>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"

namespace qor::designblocks {

// Marks blocks the engine made for its own use; they are never reported.
struct GeneratedDesignBlockTag {};

// On a generated block: the block it belongs to (its generator, or for the
// render blocks of a generated block that block, or the owner of a
// generated render block).
struct GeneratorRelationship {
  ecs::Entity generator = ecs::nullEntity;
  bool operator==(const GeneratorRelationship&) const = default;
};

// The blocks generated for a block during its last per-frame update, in the
// order of generation.
struct GeneratedBlocks {
  std::vector<ecs::Entity> value;
  bool operator==(const GeneratedBlocks&) const = default;
};

// The originating block: a block that was not generated names itself.
struct RootElement {
  ecs::Entity value = ecs::nullEntity;
  bool operator==(const RootElement&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::GeneratedDesignBlockTag>;
extern template class qor::ecs::Storage<qor::designblocks::GeneratorRelationship>;
extern template class qor::ecs::Storage<qor::designblocks::RootElement>;
