// Placing the blocks of a loaded block document into the current page.
#pragma once

#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::assetapply {

// With `fit`, each block is scaled to about 8/13 of the parent and centred
// with a small random offset (a group as a whole, other blocks by size and
// stroke, shadow and shape), and in the adopter role a design block may do
// everything; without, the blocks are only appended. Then the first block
// alone is selected (a live design block that is not generated), the
// editor switches to the transform mode, and one undo step is recorded.
// Answers the first block, null for none.
ecs::Entity placeBlockSet(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks, ecs::Entity parent,
                          bool fit);

}  // namespace qor::assetapply
