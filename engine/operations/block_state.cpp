/*
 * Keeps the host's state of a block in two components, one for pending and one for error; each
 * setter removes the one it does not set, so the two do not stay side by side, and having neither
 * means ready. The setters get the registry through stateRegistry, change the components and then
 * request a render. getState goes through DesignBlockUtils instead of reading these components
 * itself.
 */
#include "engine/operations/block_state.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_tags.h"
#include "engine/operations/block_checks.h"

namespace qor::operations {

namespace {

// The block check, then the registry.
Result<ecs::Registry*> stateRegistry(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  // Points into the scene service, which keeps ownership.
  return &entities.registry;
}

// A block already waiting to be drawn keeps its tag, so repeated requests add nothing.
void requestRender(ecs::Registry& registry, ecs::Entity block) {
  registry.getOrEmplace<designblocks::NeedsRenderTag>(block);
}

}  // namespace

Result<void> setStateReady(core::ServiceRegistry& services, ecs::Entity block) {
  auto registry = stateRegistry(services, block);
  if (!registry) return std::move(registry).error();
  (*registry)->remove<designblocks::ExternalPendingState>(block);
  (*registry)->remove<designblocks::ExternalErrorState>(block);
  requestRender(**registry, block);
  return {};
}

Result<void> setStateError(core::ServiceRegistry& services, ecs::Entity block, designblocks::BlockErrorType type) {
  auto registry = stateRegistry(services, block);
  if (!registry) return std::move(registry).error();
  (*registry)->remove<designblocks::ExternalPendingState>(block);
  (*registry)->emplaceOrReplace<designblocks::ExternalErrorState>(block, designblocks::ExternalErrorState{type});
  requestRender(**registry, block);
  return {};
}

Result<void> setStatePending(core::ServiceRegistry& services, ecs::Entity block, float progress) {
  auto registry = stateRegistry(services, block);
  if (!registry) return std::move(registry).error();
  // The negated form also refuses NaN, which fails both comparisons; 0 and 1 are accepted. It
  // stands before the first removal, so a refused progress leaves an earlier error state in place.
  if (!(progress >= 0.0f && progress <= 1.0f)) return Error(ErrorId::BLOCK_PENDING_PROGRESS_INVALID);
  (*registry)->remove<designblocks::ExternalErrorState>(block);
  (*registry)->emplaceOrReplace<designblocks::ExternalPendingState>(block,
                                                                    designblocks::ExternalPendingState{progress});
  requestRender(**registry, block);
  return {};
}

Result<ReportedBlockState> getState(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  ReportedBlockState state;
  state.error = designblocks::DesignBlockUtils::getBlockError(entities, block);
  // Progress is asked for only without an error, so a caller never sees both fields set.
  if (!state.error) state.pendingProgress = designblocks::DesignBlockUtils::getBlockPendingProgress(entities, block);
  return state;
}

}  // namespace qor::operations
