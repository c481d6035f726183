// Shapes through the editing operations: a design block points to a shape
// render block through its DesignBlockShape. Every operation checks the
// block first.
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/result/result.h"

namespace qor::operations {

// Whether the block's shape can be read and replaced: a block with a shape,
// a page only while the setting "page/allowShapeChange" is on.
Result<bool> supportsShape(core::ServiceRegistry& services, ecs::Entity block);
// The shape block; "BLOCK.NO_SHAPE_PROPERTY" for a block without support.
Result<ecs::Entity> getShape(core::ServiceRegistry& services, ecs::Entity block);
// Replaces the shape block. Checks: support, a live shape block, the
// "shape/change" scope.
Result<void> setShape(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity shape);
// Whether the block is the origin marker of a line; false for render blocks.
Result<bool> isLineOrigin(core::ServiceRegistry& services, ecs::Entity block);

}  // namespace qor::operations
