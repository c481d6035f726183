// The one place where an application of an asset records its undo step.
#pragma once

#include "engine/core/core_fwd.h"

namespace qor::assetapply {

// Records the changes of one application as one undo step. The engine has
// no editing history yet, so there is nothing to record into: every
// application that changed the document calls this once.
void recordApplicationUndoStep(core::ServiceRegistry& services);

}  // namespace qor::assetapply
