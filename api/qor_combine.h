// The precondition check shared by QOR::combine and QOR::isCombinable.
#pragma once

#include <vector>

#include "api/qor.h"
#include "api/qor_precondition.h"

namespace qor {

// Whether the blocks can be combined: at least two entries, each a valid
// block whose scopes allow duplication and whose type is graphic or text,
// all on one page (or all on none). Attachment is not tested here.
PreconditionVerdict checkCombinable(QOR& api, const entities::SceneEntitiesService& entities,
                                    const std::vector<Block>& blocks);

}  // namespace qor
