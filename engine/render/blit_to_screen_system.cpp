/*
 * Answers pending blit tags with a single buffer swap, however many there are, and leaves them
 * untouched when an offscreen canvas is active.
 */
#include "engine/render/blit_to_screen_system.h"

#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/compute/blit_components.h"

namespace qor::compute {

void BlitToScreenSystem::update(core::ServiceRegistry& services) const {
  auto& scene = services.get<entities::SceneEntitiesService>();
  auto& compute = services.get<SkiaComputeService>();
  const auto* passes = services.getService<entities::ScenePasses>();
  if (passes != nullptr && passes->offscreenCanvas() != nullptr) return;
  const auto* tags = scene.registry.findStorage<BlitToScreenTag>();
  if (tags == nullptr || tags->size() == 0) return;
  if (compute.blitEnabled && compute.context()) compute.context()->swapBuffers();
  // Runs even when blitting is disabled or there is no context, so an unserved request does not
  // cause a swap in a later frame.
  scene.registry.clear<BlitToScreenTag>();
}

}  // namespace qor::compute
