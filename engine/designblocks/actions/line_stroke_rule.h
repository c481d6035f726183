// A line shows itself through its stroke: enabled, on the centre of its
// outline. Loading a block whose shape is a line gives it that look again, so
// a stroke change that would take it away is refused where it is asked for
// instead of being lost at the next load or undo.
#pragma once

#include <optional>

#include "engine/ecs/entity.h"
#include "engine/ecs/registry.h"
#include "engine/result/result.h"
#include "engine/types/appearance.h"

namespace qor::designblocks {

// The error for a change of the block's stroke to `next` when the block's
// shape is a line and `next` is disabled or off the centre; nothing for
// every other block and change.
std::optional<Error> lineStrokeRefusal(const ecs::Registry& registry, ecs::Entity block, const types::Stroke& next);

}  // namespace qor::designblocks
