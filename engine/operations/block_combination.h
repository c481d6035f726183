// Boolean combination: the outlines of several graphic blocks are folded
// with one path operation into the vector path of a new graphic block,
// which takes the look and the place of the lead block. The outlines come
// from the caller (the drawing layer traces what a block draws), so that
// this area needs no drawing.
#pragma once

#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/model/types/component_values.h"
#include "engine/operations/precondition_verdict.h"
#include "engine/result/result.h"

namespace qor::gfx {
class Path;
}

namespace qor::operations {

// The outline of one block in its parent's coordinates.
using BlockOutlineFn = gfx::Path (*)(core::ServiceRegistry& services, ecs::Entity block);

// Whether the blocks can be combined: at least two entries, each a known
// block whose scopes allow duplication and whose type is graphic or text,
// all on one page (or all on none). Attachment is not tested here.
PreconditionVerdict checkCombinable(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks);

// The new graphic block. After checkCombinable: the blocks must be inside
// one container (their first ancestor that is no group or track) and are
// ordered as drawn there (always-on-top ones last), reversed for Union and
// XOR; the first is the lead. Text blocks are refused (their fonts count as
// loading), so are blocks that were not laid out, and an empty result. The
// result copies the lead's fill, blend mode, shadow, opacity, stroke,
// effects, blur, scopes and placeholder behaviour, spans the timing of the
// blocks, takes the lead's place under its parent, and the blocks that may
// be destroyed go.
Result<ecs::Entity> combine(core::ServiceRegistry& services, const std::vector<ecs::Entity>& blocks,
                            types::BooleanOperation operation, BlockOutlineFn outlineOf);

}  // namespace qor::operations
