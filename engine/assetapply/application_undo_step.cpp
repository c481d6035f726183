#include "engine/assetapply/application_undo_step.h"

namespace qor::assetapply {

void recordApplicationUndoStep(core::ServiceRegistry& /*services*/) {}

}  // namespace qor::assetapply
