// The precondition check shared by QOR::group and QOR::isGroupable.
#pragma once

#include <vector>

#include "api/qor.h"
#include "api/qor_precondition.h"

namespace qor {

// Whether the blocks can be put under one new group: a non-empty list of
// valid design blocks that are neither pages nor render blocks, none of them
// already inside a group, all on one page (or on none) and all under one
// parent (or under none).
PreconditionVerdict checkGroupable(const entities::SceneEntitiesService& entities, const std::vector<Block>& blocks);

}  // namespace qor
