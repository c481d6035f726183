/*
 * Picks between the state service's offscreen update and a bare run of the systems, depending on
 * which services the engine has.
 */
#include "engine/render/offscreen_update.h"

#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/model/block_state_service.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system_service.h"

namespace qor::render {

void runOffscreenUpdate(core::ServiceRegistry& services, ecs::Entity scene, bool drawn) {
  auto& systems = services.get<entities::SystemService>();
  auto* compute = services.getService<compute::SkiaComputeService>();
  auto* states = services.getService<designblocks::DesignBlockStateService>();
  // Either service missing is enough for the bare run, in which `scene` and `drawn` have no
  // effect.
  if (compute == nullptr || states == nullptr) return systems.runSystems(services);
  states->runOffscreenUpdate(services, services.get<entities::SceneEntitiesService>(), scene, *compute, systems, 1.0f,
                             drawn);
}

}  // namespace qor::render
