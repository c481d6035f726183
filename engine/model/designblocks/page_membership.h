// Pages and the page a block belongs to.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"

namespace qor::designblocks {

// Marks page blocks.
struct PageTag {};

// The page a block belongs to; a page references itself.
struct PageRef {
  ecs::Entity value = ecs::nullEntity;
  bool operator==(const PageRef&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::PageTag>;
extern template class qor::ecs::Storage<qor::designblocks::PageRef>;
