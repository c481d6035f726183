#include "engine/assetapply/application_undo_step.h"

#include "engine/history/undo_steps.h"

namespace qor::assetapply {

void recordApplicationUndoStep(core::ServiceRegistry& services) {
  // Without a scene there is no history to record into.
  (void)editor::addUndoStep(services);
}

}  // namespace qor::assetapply
