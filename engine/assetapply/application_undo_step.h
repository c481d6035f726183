// The one place where an application of an asset records its undo step.
#pragma once

#include "engine/core/core_fwd.h"

namespace qor::assetapply {

// Records the changes of one application as one undo step of the active
// history: every application that changed the document calls this once.
void recordApplicationUndoStep(core::ServiceRegistry& services);

}  // namespace qor::assetapply
