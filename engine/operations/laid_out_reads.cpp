#include "engine/operations/laid_out_reads.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"

namespace qor::operations {

Result<LaidOutFrame> laidOutFrame(core::ServiceRegistry& services, ecs::Entity block, bool force, ErrorId notLaidOut) {
  QOR_TRY(entities::UpToDate fresh, entities::bringSceneUpToDate(services, force));
  const auto& registry = services.get<entities::SceneEntitiesService>().registry;
  const auto* frame = registry.tryGet<designblocks::DesignBlockFrame>(block);
  if (frame == nullptr) return Error(notLaidOut);
  return LaidOutFrame{std::move(fresh), *frame};
}

Result<void> settleViewport(core::ServiceRegistry& services) {
  QOR_TRY_VOID(entities::bringSceneUpToDate(services, false));
  return {};
}

}  // namespace qor::operations
