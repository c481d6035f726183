/*
 * Moves a scene's camera so that a block fills the view, by three routes. The queued route puts a
 * command entity into the main registry and reports through a callback on it; the immediate and
 * the animated route share prepareFraming, which validates, ends auto-fit and finds the camera.
 * The immediate one then sets the camera, while the animated one only computes a target and leaves
 * a CameraAnimationRequest on the camera. Auto-fit has to be off in each case, or its next update
 * would overwrite the new zoom.
 */
#include "engine/editor/camera/zoom_to_block.h"

#include <cmath>
#include <utility>

#include "engine/commands/command.h"
#include "engine/commands/command_queue.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/camera/camera_framing.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/editor/camera_commands.h"
#include "engine/editor/camera/camera_view.h"
#include "engine/editor/camera/zoom_auto_fit.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/editor/edit_mode_components.h"
#include "engine/scene/block_checks.h"
#include "engine/scene/scene_queries.h"
#include "engine/settings/settings_access.h"

namespace qor::editor {

namespace {

bool finitePaddings(const EdgeInsets& p) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && std::isfinite(p[3]);
}

// Same order as the paddings: left, top, right, bottom. The settings live in the main registry,
// not in that of the scene.
EdgeInsets safeAreaInsets(core::ServiceRegistry& services) {
  const types::OuterMargin2D& i =
      settings::getSettings(services.get<entities::MainEntitiesService>().registry).camera.safeAreaInsets;
  return {i.left, i.top, i.right, i.bottom};
}

// A block may belong to no scene, hence the validity check. The result is dropped because a scene
// without auto-fit is fine here.
void disableAutoFitOf(core::ServiceRegistry& services, ecs::Entity sceneEntity) {
  if (services.get<entities::SceneEntitiesService>().registry.valid(sceneEntity)) {
    (void)disableZoomAutoFit(services, sceneEntity);
  }
}

// The checks every form runs first, then auto-fit off and the scene's live
// camera ("EDITOR.ZOOM_NO_CAMERA" without one).
Result<ecs::Entity> prepareFraming(core::ServiceRegistry& services, ecs::Entity block, const EdgeInsets& paddings) {
  // Bad arguments return before anything changes. A missing camera is noticed only after auto-fit
  // has been ended, so that error leaves it off.
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (!finitePaddings(paddings)) return makeError(ErrorId::EDITOR_PADDING_NOT_FINITE);
  const ecs::Entity sceneEntity = findSceneOfBlock(entities, block);
  disableAutoFitOf(services, sceneEntity);
  const ecs::Entity camera = scene::findCameraOfScene(entities, sceneEntity);
  if (scene::isNullId(camera) || !entities.registry.valid(camera) ||
      !entities.registry.allOf<designblocks::Camera>(camera)) {
    return makeError(ErrorId::EDITOR_ZOOM_NO_CAMERA);
  }
  return camera;
}

}  // namespace

void zoomToBlock(core::ServiceRegistry& services, ecs::Entity block, const EdgeInsets& paddings,
                 std::function<void(Result<void>)> done) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  // On bad arguments `done` runs inside this call, before it returns, so callers must be ready for
  // an answer at once.
  if (auto error = scene::unknownBlockError(entities, block)) return done(std::move(*error));
  if (!finitePaddings(paddings)) return done(makeError(ErrorId::EDITOR_PADDING_NOT_FINITE));
  disableAutoFitOf(services, scene::getSceneOf(entities, block));
  ecs::Registry& scene = entities.registry;
  // A zoom still pending for the same block may have set the tag already, so it is added only when
  // absent.
  if (!scene.allOf<PageCarouselTemporaryDisabledTag>(block)) scene.emplace<PageCarouselTemporaryDisabledTag>(block);

  auto& main = services.get<entities::MainEntitiesService>();
  // The command entity belongs to the main registry, the block to the scene registry; the two ids
  // must not be mixed. Command and callback are both attached before the entity is enqueued.
  const ecs::Entity command = main.registry.create();
  main.registry.emplace<ZoomToBlockCommand>(
      command, ZoomToBlockCommand{block, types::OuterMargin2D{paddings[0], paddings[1], paddings[2], paddings[3]}});
  // The scene service is captured by reference and must outlive the pending command; the block is
  // held by id only. Of a success just the fact is passed on, not the value.
  auto answer = [&entities, block, done = std::move(done)](const Result<ecs::MetaAny>& result) {
    if (result.hasValue()) {
      done(Result<void>());
    } else {
      done(Error(result.error()));
    }
    // `done` has run by now and may have destroyed the block, as may anything since queueing, so
    // its validity is checked again.
    if (entities.registry.valid(block)) entities.registry.remove<PageCarouselTemporaryDisabledTag>(block);
  };
  main.registry.emplace<commands::CommandCallback>(command, commands::CommandCallback{std::move(answer)});
  services.get<commands::CommandQueue>().enqueue(commands::CommandBuffer{command});
}

Result<void> immediateZoomToBlock(core::ServiceRegistry& services, ecs::Entity block, const EdgeInsets& paddings,
                                  bool updateFirst, bool withPageDecorations) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  // Checked here as well as in prepareFraming, so that a bad call returns before an update pass is
  // run for it.
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (!finitePaddings(paddings)) return makeError(ErrorId::EDITOR_PADDING_NOT_FINITE);
  // Without updateFirst no pass runs, on purpose: the block is framed by the
  // bounds the last pass left, what the host sees on screen (paging through
  // the pages frames each page as shown), so the framing reads them itself
  // and there is no witness to hand it.
  if (updateFirst) {
    // The camera framing reads the block's bounds itself, as the pass left them.
    QOR_TRY_VOID(entities::bringSceneUpToDate(services, false));
  }
  // Comes after the pass, since the pass can change the scene: block, scene and camera are looked
  // up as they are now.
  QOR_TRY(const ecs::Entity camera, prepareFraming(services, block, paddings));
  computeZoomToBlockCamera(camera, entities, block, paddings, safeAreaInsets(services), withPageDecorations);
  return {};
}

// When preparation fails, the error is returned and `onComplete` is not called. Success means only
// that the animation was requested.
Result<void> zoomToBlockWithAnimation(core::ServiceRegistry& services, ecs::Entity block, const EdgeInsets& paddings,
                                      const CameraAnimationOptions& options, std::function<void()> onComplete) {
  QOR_TRY(const ecs::Entity camera, prepareFraming(services, block, paddings));
  // No pass runs, on purpose, as for an immediate framing without
  // updateFirst: the animation heads for the bounds the last pass left.
  auto& entities = services.get<entities::SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;
  // Zoom and position are copied before the old completion runs, because that callback may change
  // the camera. A replaced animation is thus continued from the point it had reached.
  const float zoom = registry.get<designblocks::Camera>(camera).zoomLevel;
  layout::Position start;
  if (const auto* position = registry.tryGet<layout::Position>(camera)) {
    start.left = position->left;
    start.top = position->top;
  }
  if (auto* running = registry.tryGet<CameraAnimationRequest>(camera)) {
    // The callback is moved out first, as removing the request destroys it. It is called after the
    // removal, so it finds the camera without a running animation.
    std::function<void()> previous = std::move(running->onComplete);
    registry.remove<CameraAnimationRequest>(camera);
    if (previous) previous();
  }
  // Only computes the framing; the camera keeps its place until the animation moves it.
  const FramingTarget target = computeZoomToBlockTarget(camera, entities, block, paddings, safeAreaInsets(services),
                                                        options.withPageDecorations);
  CameraAnimationRequest request;
  request.startPosition = start;
  request.targetPosition.left = layout::LayoutValue::designUnits(static_cast<float>(target.x));
  request.targetPosition.top = layout::LayoutValue::designUnits(static_cast<float>(target.y));
  request.startZoom = zoom;
  request.targetZoom = target.zoom;
  request.duration = options.duration;
  request.easing = options.easing;
  request.interruptible = options.interruptible;
  request.onComplete = std::move(onComplete);
  registry.emplaceOrReplace<CameraAnimationRequest>(camera, std::move(request));
  return {};
}

}  // namespace qor::editor
