/*
 * Answers whether a block hierarchy is still loading or has failed, and holds back callbacks until
 * loading is over. The hierarchy questions test the root first and then walk its descendants,
 * judging each block together with its render blocks. The check system reaches the service through
 * the registry and drains its callback list, which is the only state kept here.
 */
#include "engine/designblocks/base/block_state_service.h"

#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_state_tracking.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/block_state_components.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/playback_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

bool DesignBlockStateService::isBlockPending(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  for (const ecs::Entity e : DesignBlockUtils::blockWithRenderBlocks(entities, block)) {
    if (registry.anyOf<ExternalPendingState, PendingState>(e)) return true;
  }
  return false;
}

bool DesignBlockStateService::hasPendingBlocksInHierarchy(const entities::SceneEntitiesService& entities,
                                                          ecs::Entity root, bool onlyExportable,
                                                          bool skipOutsideCurrentFrame) {
  // Asked before the validity check, which works because a dead root yields an empty list of
  // blocks and so counts as not pending. Asking it outside the walk also keeps the filters below
  // away from the root.
  if (isBlockPending(entities, root)) return true;
  if (!entities.registry.valid(root)) return false;
  const ecs::Registry& registry = entities.registry;
  bool found = false;
  DesignBlockUtils::visitHierarchy(entities, root, [&](ecs::Entity /*parent*/, ecs::Entity entity) {
    // The callback returns nothing and so cannot end the walk; once a block is found, the
    // remaining visits return at once.
    if (found || !isBlockPending(entities, entity)) return;
    if (onlyExportable) {
      const auto* common = std::as_const(registry).tryGet<CommonDesignBlockProps>(entity);
      // A block without CommonDesignBlockProps counts as exportable and still holds the answer at
      // true.
      if (common != nullptr && !common->exportable) return;
    }
    if (skipOutsideCurrentFrame && registry.allOf<ExcludedInCurrentPlaybackFrameTag>(entity)) return;
    found = true;
  });
  return found;
}

ecs::Entity DesignBlockStateService::getBlockWithErrorState(const entities::SceneEntitiesService& entities,
                                                            ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  for (const ecs::Entity e : DesignBlockUtils::blockWithRenderBlocks(entities, block)) {
    if (registry.anyOf<ExternalErrorState, ErrorState>(e)) return e;
  }
  return ecs::nullEntity;
}

ecs::Entity DesignBlockStateService::getFirstBlockWithErrorStateInHierarchy(
    const entities::SceneEntitiesService& entities, ecs::Entity root) const {
  const ecs::Entity failedRoot = getBlockWithErrorState(entities, root);
  if (failedRoot != ecs::nullEntity) return failedRoot;
  if (!entities.registry.valid(root)) return ecs::nullEntity;
  ecs::Entity found = ecs::nullEntity;
  DesignBlockUtils::visitHierarchy(entities, root, [&](ecs::Entity /*parent*/, ecs::Entity entity) {
    // Passes over the decoration entity alone: a descendant of it that the walk visits is judged
    // by its own tag.
    if (found != ecs::nullEntity || entities.registry.allOf<PageDecorationTag>(entity)) return;
    found = getBlockWithErrorState(entities, entity);
  });
  return found;
}

void DesignBlockStateService::runDeferredCallbacks(entities::SceneEntitiesService& entities) {
  if (deferredCallbacks.empty()) return;
  const auto* pending = entities.registry.findStorage<PendingState>();
  // Checked once for the whole batch, so a callback that makes a block pending does not stop the
  // ones after it.
  if (pending != nullptr && !pending->empty()) return;
  // The list is moved out before anything runs. A callback that defers another one then appends to
  // the emptied member, not to the vector being iterated, where growth would invalidate the loop.
  std::vector<std::function<void()>> due = std::exchange(deferredCallbacks, {});
  for (auto& callback : due) {
    if (callback) callback();
  }
}

void DesignBlockStateService::deferUntilNothingPending(std::function<void()> callback) {
  deferredCallbacks.push_back(std::move(callback));
}

void DesignBlockStateCheckSystem::update(core::ServiceRegistry& services) const {
  // The design-block module registers the service; without it there is
  // nothing to wait for.
  auto* state = services.getService<DesignBlockStateService>();
  if (state == nullptr) return;
  state->runDeferredCallbacks(services.get<entities::SceneEntitiesService>());
}

namespace DesignBlockUtils {

ecs::Entity getSceneOfBlock(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  ecs::Entity current = block;
  // A parent chain is finite in a well-formed tree; the bound guards a cycle.
  for (std::size_t steps = 0; registry.valid(current) && steps < 1'000'000; ++steps) {
    if (registry.allOf<scene::SceneTag>(current)) return current;
    // Looked up before the parent, so the nearest SceneRef wins: a block whose own reference is
    // null gives null even when an ancestor is a scene.
    if (const auto* ref = std::as_const(registry).tryGet<scene::SceneRef>(current)) return ref->value;
    const auto* parent = std::as_const(registry).tryGet<scene::Parent>(current);
    if (parent == nullptr) return ecs::nullEntity;
    current = parent->value;
  }
  return ecs::nullEntity;
}

}  // namespace DesignBlockUtils

}  // namespace qor::designblocks
