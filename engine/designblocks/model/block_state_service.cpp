/*
 * Answers whether blocks are pending or failed, runs a scene update offscreen, and holds callbacks
 * back until nothing is pending. The state queries look at a block together with its render
 * blocks; the hierarchy variants ask this of the root first and then of whatever the visit
 * reaches. Deferred callbacks gather in one list, which the state check system tries to empty on
 * each of its updates. The offscreen update installs its canvas in the shared compute service for
 * the length of one pass and depends on scope order to take it out again.
 */
#include "engine/designblocks/model/block_state_service.h"

#include <memory>
#include <utility>

#include "engine/compute/skia_compute_service.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/model/block_state_tracking.h"
#include "engine/designblocks/model/design_block_utils.h"
#include "engine/entities/system_service.h"
#include "engine/gfx/canvas.h"
#include "engine/gfx/surface.h"
#include "engine/model/compute/blit_components.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/model/scene/scene_render_components.h"

namespace qor::designblocks {

namespace {

// Puts back what an offscreen update changed, also when a system throws:
// the external canvas goes (before its surface), the export mark goes when
// the update added it, and the blit request comes back when the pass took
// it away.
class OffscreenUpdateRestore {
 public:
  // The two flags note how the scene stood before the pass, and the destructor acts on them. A
  // target already marked for export keeps its mark afterwards, and an invalid target leaves both
  // flags false.
  OffscreenUpdateRestore(entities::SceneEntitiesService& entities, ecs::Entity target,
                         compute::SkiaComputeService& compute)
      : registry_(entities.registry), target_(target), compute_(compute) {
    if (!registry_.valid(target_)) return;
    if (!registry_.allOf<scene::SkipCommitTag>(target_)) registry_.emplace<scene::SkipCommitTag>(target_);
    if (!registry_.allOf<scene::ExportSceneTag>(target_)) {
      registry_.emplace<scene::ExportSceneTag>(target_);
      addedExportTag_ = true;
    }
    // Has to be read before the systems run: afterwards a request that was used up looks the same
    // as one that never existed.
    hadBlitTag_ = registry_.allOf<compute::BlitToScreenTag>(target_);
  }
  ~OffscreenUpdateRestore() {
    // Comes ahead of the validity check, so the canvas is uninstalled even when the target was
    // destroyed during the pass.
    compute_.externalCanvas = nullptr;
    if (!registry_.valid(target_)) return;
    if (addedExportTag_ && registry_.allOf<scene::ExportSceneTag>(target_)) {
      registry_.remove<scene::ExportSceneTag>(target_);
    }
    if (hadBlitTag_ && !registry_.allOf<compute::BlitToScreenTag>(target_)) {
      registry_.emplace<compute::BlitToScreenTag>(target_);
    }
  }
  OffscreenUpdateRestore(const OffscreenUpdateRestore&) = delete;
  OffscreenUpdateRestore& operator=(const OffscreenUpdateRestore&) = delete;

 private:
  ecs::Registry& registry_;
  ecs::Entity target_;
  compute::SkiaComputeService& compute_;
  bool addedExportTag_ = false;
  bool hadBlitTag_ = false;
};

}  // namespace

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
  // The root is tested without the two filters: a pending root counts even when it is not
  // exportable or is excluded from the current frame.
  if (isBlockPending(entities, root)) return true;
  if (!entities.registry.valid(root)) return false;
  const ecs::Registry& registry = entities.registry;
  bool found = false;
  DesignBlockUtils::visitHierarchy(entities, root, [&](ecs::Entity /*parent*/, ecs::Entity entity) {
    // The visitor cannot stop the walk, so once something is found the remaining entities fall
    // through here.
    if (found || !isBlockPending(entities, entity)) return;
    if (onlyExportable) {
      // A block without these properties counts as exportable.
      const auto* common = registry.tryGet<CommonDesignBlockProps>(entity);
      if (common != nullptr && !common->exportable) return;
    }
    // This passes over the one entity only. A pending child of an excluded block still counts
    // unless it carries the tag itself.
    if (skipOutsideCurrentFrame && registry.allOf<ExcludedInCurrentPlaybackFrameTag>(entity)) return;
    found = true;
  });
  return found;
}

// Returns the entity that carries the error, which may be a render block and not the block asked
// about, or the null entity when there is none.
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
    // Page decorations are left out below the root, while the root itself was tested above without
    // this exception.
    if (found != ecs::nullEntity || entities.registry.allOf<PageDecorationTag>(entity)) return;
    found = getBlockWithErrorState(entities, entity);
  });
  return found;
}

void DesignBlockStateService::runOffscreenUpdate(core::ServiceRegistry& services,
                                                 entities::SceneEntitiesService& entities, ecs::Entity target,
                                                 compute::SkiaComputeService& compute,
                                                 entities::SystemService& systems, float scale, bool drawn) {
  // Declared before the restore, so that the canvas is uninstalled before
  // its surface goes.
  const std::unique_ptr<gfx::Surface> surface = drawn ? gfx::Surface::makeRaster(1, 1) : nullptr;
  // Looks unused, but its lifetime matters: the marks are set here, before the systems run, and
  // undone on every way out.
  const OffscreenUpdateRestore restore(entities, target, compute);
  // A canvas installed before is replaced, not restored afterwards. The
  // drawing layer keeps no deferred work a canvas could discard.
  gfx::Canvas* canvas = surface != nullptr ? surface->getCanvas() : nullptr;
  // At a scale of 2, one scene unit covers two pixels of the canvas. Without a canvas the scale
  // has no effect.
  if (canvas != nullptr) canvas->scale(scale, scale);
  // Without a canvas (no memory for one pixel) the export mark keeps the
  // frame from drawing at all.
  compute.externalCanvas = canvas;
  systems.runSystems(services);
}

void DesignBlockStateService::runDeferredCallbacks(entities::SceneEntitiesService& entities) {
  if (deferredCallbacks.empty()) return;
  // The storage spans the whole registry, so a pending block in one scene also holds back
  // callbacks queued for another. No storage at all means nothing is pending.
  const auto* pending = entities.registry.findStorage<PendingState>();
  if (pending != nullptr && !pending->empty()) return;
  // The list is emptied before the calls, so a callback may defer another without disturbing this
  // loop. With two queued and the first deferring a third, two run now and the third waits for a
  // later update.
  std::vector<std::function<void()>> due = std::exchange(deferredCallbacks, {});
  for (auto& callback : due) {
    // Calling an empty std::function would throw and drop the callbacks after it.
    if (callback) callback();
  }
}

// Never calls back from here, even when nothing is pending; the callback waits for the next
// runDeferredCallbacks.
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

// Walks up from the block, itself included, and stops at the first entity that is a scene or
// refers to one. A chain that ends without either gives the null entity, as does an invalid block.
ecs::Entity getSceneOfBlock(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  const ecs::Registry& registry = entities.registry;
  ecs::Entity current = block;
  // A parent chain is finite in a well-formed tree; the bound guards a cycle.
  for (std::size_t steps = 0; registry.valid(current) && steps < 1'000'000; ++steps) {
    if (registry.allOf<scene::SceneTag>(current)) return current;
    if (const auto* ref = registry.tryGet<scene::SceneRef>(current)) return ref->value;
    const auto* parent = registry.tryGet<scene::Parent>(current);
    if (parent == nullptr) return ecs::nullEntity;
    current = parent->value;
  }
  return ecs::nullEntity;
}

}  // namespace DesignBlockUtils

}  // namespace qor::designblocks
