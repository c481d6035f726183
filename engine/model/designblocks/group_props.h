// The props of the group block, which holds other design blocks as its
// children so that they are handled as one block, and the key of its type.
#pragma once

#include "engine/model/designblocks/components.h"

namespace qor::designblocks {

inline constexpr const char* kGroupTypeKey = "//velmar.qor/group";

// Marks group blocks.
struct Group : BaseDesignBlockProps {
  bool operator==(const Group&) const = default;
};

}  // namespace qor::designblocks
