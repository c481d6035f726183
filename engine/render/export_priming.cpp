/*
 * Hands the whole update to `runImplicitSystemsUpdate`, called with true, and returns nothing for
 * callers to check.
 */
#include "engine/render/export_priming.h"

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block_utils.h"

namespace qor::render {

void primeSceneForExport(core::ServiceRegistry& services) {
  designblocks::DesignBlockUtils::runImplicitSystemsUpdate(services, true);
}

}  // namespace qor::render
