// The props of the group block, which holds other design blocks as its
// children so that they are handled as one block, and the key of its type.
#pragma once

#include "engine/ecs/storage.h"
#include "engine/model/designblocks/block_identity.h"

namespace qor::designblocks {

inline constexpr const char* kGroupTypeKey = "//velmar.qor/group";

// Marks group blocks.
struct Group : BaseDesignBlockProps {
  bool operator==(const Group&) const = default;
};

}  // namespace qor::designblocks

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::designblocks::Group>;
