/*
 * Forwards each request to the registered scene passes, or falls back when the registry has none.
 */
#include "engine/entities/scene_passes.h"

#include "engine/core/service_registry.h"

namespace qor::entities {

Result<UpToDate> bringSceneUpToDate(core::ServiceRegistry& services, bool force) {
  if (auto* passes = services.getService<ScenePasses>()) return passes->bringUpToDate(services, force);
  return UpToDate();
}

Result<UpToDate> runEverySystem(core::ServiceRegistry& services) {
  if (auto* passes = services.getService<ScenePasses>()) return passes->runEverySystem(services);
  // Ends in the fallback above: a default witness, with no system run.
  return bringSceneUpToDate(services, true);
}

}  // namespace qor::entities
