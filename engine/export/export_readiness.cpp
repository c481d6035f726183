/*
 * Lays out the scene and starts the loads an export depends on, then answers from the block states
 * whether they are still running or have failed. Nothing here waits: the caller prepares first,
 * then asks, and comes back later while something is loading.
 */
#include "engine/export/export_readiness.h"

#include <cstdint>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_service.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/frame_request.h"
#include "engine/entities/scene_passes.h"
#include "engine/render/effect_image_lookup.h"
#include "engine/render/image_fill_loading.h"

namespace qor::exports {

Result<entities::UpToDate> prepareHierarchy(core::ServiceRegistry& services, ecs::Entity block, ecs::Entity scene,
                              types::MimeType format, render::FillPictures pictures) {
  entities::FrameRequest request;
  request.scene = scene;
  request.exportContext.exporting = true;
  request.exportContext.format = format;
  // A refused pass returns its error here, before any load is started.
  QOR_TRY(entities::UpToDate fresh, services.get<entities::ScenePasses>().runOffscreenPass(services, request));
  // The empty matrix stands for an output mapping not known yet. The export pass calls this again
  // with the real one once it has measured the area.
  render::loadImageFills(services, block, {}, pictures);
  render::loadEffectResources(services, block);
  return fresh;
}

bool isHierarchyLoading(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  return designblocks::DesignBlockStateService::hasPendingBlocksInHierarchy(entities, block, true, true);
}

std::optional<Error> hierarchyFailure(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  const ecs::Entity failed =
      services.get<designblocks::DesignBlockStateService>().getFirstBlockWithErrorStateInHierarchy(entities, block);
  // An invalid entity is the lookup's answer for a hierarchy without failures.
  if (!entities.registry.valid(failed)) return std::nullopt;
  return Error(ErrorId::ENCODE_CANCELLED_BY_BLOCK_ERROR,
               {{"block", std::int64_t(static_cast<std::uint32_t>(failed))},
                {"reason", designblocks::collectBlockErrorReasons(entities, failed)}});
}

}  // namespace qor::exports
