// The world bounds of a block together with everything below it.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/ecs/entity.h"

namespace qor::exports {

// The axis-aligned world box of the block's frame, joined for a text block
// with the ink of its glyphs and then with the boxes of its children that
// are not generated blocks, at any depth. Blocks without bounds add
// nothing; the empty box (min +inf, max -inf) when none has any. With
// `origin`, in world coordinates less that block's world translation
// (scene::worldFromOrigin).
designblocks::BoundingBox getHierarchyBoundingBox(core::ServiceRegistry& services, ecs::Entity block,
                                                  ecs::Entity origin = ecs::nullEntity);

}  // namespace qor::exports
