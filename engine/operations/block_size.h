// Sizing a block along one axis: its width or height and the unit of that
// dimension. Each operation runs its checks in the order stated before its
// first change, so a refused call leaves the scene as it was; a block with
// synced properties records the change for its synced blocks.
#pragma once

#include <optional>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/layout/layout_components.h"
#include "engine/operations/axis.h"
#include "engine/result/result.h"

namespace qor::operations {

// Sets the width (height). Checks: the block, a finite value, the
// "layer/resize" scope, not a render block, not transform-locked.
// A group is scaled as a whole about its top-left corner (refused while its
// current size is not above zero). Any other block loses its fixed aspect
// ratio and fixed size; with `maintainCrop`, and cropping allowed by its
// scopes, its fill keeps its crop (Contain kept, Cover kept when the setting
// "features/transformEditsRetainCoverMode" says so), else the plain size is
// written.
Result<void> setSize(core::ServiceRegistry& services, ecs::Entity block, Axis axis, float value, bool maintainCrop);

// Sets the unit of the width (height) without converting its number (Auto
// brings the systems up to date first); no unit (a mode the caller does not
// know) writes nothing. Checks: the block, the "layer/resize" scope, not a
// render block, not transform-locked.
Result<void> setSizeMode(core::ServiceRegistry& services, ecs::Entity block, Axis axis,
                         std::optional<layout::LayoutUnit> unit);

// The block's Size: the block check, "BLOCK.TYPE_NO_SIZE" for a render
// block, "BLOCK.NO_SIZE" for a block without one.
Result<layout::Size> getSize(core::ServiceRegistry& services, ecs::Entity block);

// The width (height) the block reports: the laid-out one of a text block
// sized automatically, else the number of its Size; the checks of getSize.
Result<float> getReportedSize(core::ServiceRegistry& services, ecs::Entity block, Axis axis);

}  // namespace qor::operations
