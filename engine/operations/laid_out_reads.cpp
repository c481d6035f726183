/*
 * Brings the scene up to date before a layout read and hands back the witness of that pass, so
 * that the frame returned belongs to it.
 */
#include "engine/operations/laid_out_reads.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"

namespace qor::operations {

Result<LaidOutFrame> laidOutFrame(core::ServiceRegistry& services, ecs::Entity block, bool force, ErrorId notLaidOut) {
  QOR_TRY(entities::UpToDate fresh, entities::bringSceneUpToDate(services, force));
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto* frame = designblocks::frameOf(fresh, registry, block);
  if (frame == nullptr) return Error(notLaidOut);
  // The frame is copied out of the pointer, so later changes to the stored frame do not reach the
  // caller.
  return LaidOutFrame{std::move(fresh), *frame};
}

Result<entities::UpToDate> settleViewport(core::ServiceRegistry& services) {
  return entities::bringSceneUpToDate(services, false);
}

}  // namespace qor::operations
