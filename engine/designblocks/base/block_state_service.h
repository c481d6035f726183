// Questions over the loading and error state of a block hierarchy, and the
// callbacks that wait until no block of the scene is loading any more (the
// offscreen pass of the scene passes lets loading start before those
// questions are asked). The state check system runs those callbacks from the frame's
// system list.
#pragma once

#include <functional>
#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/core/service.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/system.h"

namespace qor::designblocks {

// Registered by the design-block module; found by type in the service
// registry.
class DesignBlockStateService final : public core::Service<DesignBlockStateService> {
 public:
  // Whether the block or one of its live render blocks (fill, shape, effects
  // in order, then the in, loop and out animations) is pending, by the
  // engine or by the host.
  static bool isBlockPending(const entities::SceneEntitiesService& entities, ecs::Entity block);
  // Whether the root is pending, or a descendant is that the filters keep:
  // with `onlyExportable` blocks that are not exportable are ignored, with
  // `skipOutsideCurrentFrame` blocks outside the current playback frame.
  // The filters never apply to the root.
  static bool hasPendingBlocksInHierarchy(const entities::SceneEntitiesService& entities, ecs::Entity root,
                                          bool onlyExportable, bool skipOutsideCurrentFrame);
  // The block itself when it failed (host error or engine error), else its
  // first failed render block, else the null entity.
  static ecs::Entity getBlockWithErrorState(const entities::SceneEntitiesService& entities, ecs::Entity block);

  // The first failed block of the hierarchy in walk order: the root first,
  // then its descendants except page decorations; null when nothing failed.
  ecs::Entity getFirstBlockWithErrorStateInHierarchy(const entities::SceneEntitiesService& entities,
                                                     ecs::Entity root) const;

  // Runs the waiting callbacks, in the order they were added, once no block
  // of the scene carries the engine's PendingState (a host's pending state
  // does not hold them back). Callbacks added while they run wait for a
  // later call.
  void runDeferredCallbacks(entities::SceneEntitiesService& entities);

  // Adds a callback to run once nothing is pending.
  void deferUntilNothingPending(std::function<void()> callback);

  std::vector<std::function<void()>> deferredCallbacks;
};

// Runs the waiting callbacks of the state service in every pass of its
// group.
class DesignBlockStateCheckSystem final : public entities::System<DesignBlockStateCheckSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

namespace DesignBlockUtils {

// The scene a block belongs to: the block itself when it is a scene, the
// scene its SceneRef names (which may be null), else that of its parent;
// null at the top of a tree without a scene.
ecs::Entity getSceneOfBlock(const entities::SceneEntitiesService& entities, ecs::Entity block);

}  // namespace DesignBlockUtils

}  // namespace qor::designblocks
