#include "engine/entities/scene_passes.h"

#include "engine/core/service_registry.h"

namespace qor::entities {

void bringSceneUpToDate(core::ServiceRegistry& services, bool force) {
  if (auto* passes = services.getService<ScenePasses>()) passes->bringUpToDate(services, force);
}

}  // namespace qor::entities
