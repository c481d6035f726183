/*
 * Checks clamping requests and stores them as components on the scene entity that the targets
 * share. Enabling first resolves that scene, then replaces the scene's former request of the same
 * kind. Asking and disabling are templates over the request type and look in three places: the
 * given block, its scene, and other entities that refer to that scene. The page carousel changes
 * the flow: position clamping is then left alone by enable and disable, while enabling zoom
 * clamping also frames the first target and adjusts the page spacing.
 */
#include "engine/editor/camera/camera_clamping.h"

#include <cmath>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/camera/camera_framing.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/editor/camera/camera_view.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/editor/camera_requests.h"
#include "engine/model/scene/scene_components.h"
#include "engine/scene/block_checks.h"
#include "engine/scene/scene_queries.h"
#include "engine/settings/settings_access.h"

namespace qor::editor {

namespace {

bool carouselOn(core::ServiceRegistry& services) {
  return settings::getSettings(services.get<entities::MainEntitiesService>().registry).features.pageCarouselEnabled;
}

// The one scene of every target; the block checks of each target in turn.
Result<ecs::Entity> sceneOfTargets(const entities::SceneEntitiesService& entities,
                                   const std::vector<ecs::Entity>& targets) {
  // Holds the scene of the target before; it is still null for the first target, which therefore
  // has nothing to differ from.
  ecs::Entity previous = ecs::nullEntity;
  for (const ecs::Entity target : targets) {
    if (auto error = scene::unknownBlockError(entities, target)) return std::move(*error);
    if (auto error = scene::notAttachedToSceneError(entities, target)) return std::move(*error);
    const ecs::Entity sceneEntity = findSceneOfBlock(entities, target);
    if (sceneEntity != previous && !scene::isNullId(previous)) {
      return makeError(ErrorId::EDITOR_CAMERA_CLAMP_ACROSS_SCENES);
    }
    previous = sceneEntity;
  }
  // Catches an empty target list as well as targets for which no valid scene was found.
  if (scene::isNullId(previous) || !entities.registry.valid(previous)) {
    return makeError(ErrorId::EDITOR_CAMERA_CLAMP_BLOCKS_WITHOUT_SCENE);
  }
  return previous;
}

// The answer covers the whole scene, not just the block: a request on one page of a scene also
// yields true for another page of it. The cheap lookups on the block and its scene come before the
// walk over the stored requests.
template <typename Request>
Result<bool> isClampingEnabled(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  const ecs::Registry& registry = entities.registry;
  if (registry.allOf<Request>(block)) return true;
  const ecs::Entity sceneEntity = findSceneOfBlock(entities, block);
  if (registry.valid(sceneEntity) && registry.allOf<Request>(sceneEntity)) return true;
  if (const auto* storage = registry.findStorage<Request>()) {
    for (const ecs::Entity e : storage->packed()) {
      const auto* ref = registry.tryGet<scene::SceneRef>(e);
      if (ref != nullptr && ref->value == sceneEntity) return true;
    }
  }
  return false;
}

// Removes the request from every place where isClampingEnabled looks, so that a later query for
// the same block answers false. It fails with `notEnabled` only if none of those places held a
// request.
template <typename Request>
Result<void> disableClamping(core::ServiceRegistry& services, ecs::Entity block, ErrorId notEnabled) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  ecs::Registry& registry = entities.registry;
  bool removed = registry.remove<Request>(block) > 0;
  const ecs::Entity sceneEntity = findSceneOfBlock(entities, block);
  // The removal stands left of the || so that it runs even when the block itself already gave up a
  // request.
  if (registry.valid(sceneEntity)) removed = registry.remove<Request>(sceneEntity) > 0 || removed;
  // Gathered first and removed afterwards, because removing a request changes the storage that the
  // loop walks.
  std::vector<ecs::Entity> ofScene;
  if (const auto* storage = registry.findStorage<Request>()) {
    for (const ecs::Entity e : storage->packed()) {
      const auto* ref = registry.tryGet<scene::SceneRef>(e);
      if (ref != nullptr && ref->value == sceneEntity) ofScene.push_back(e);
    }
  }
  for (const ecs::Entity e : ofScene) removed = registry.remove<Request>(e) > 0 || removed;
  if (!removed) return makeError(notEnabled);
  return {};
}

// With the carousel on: frames the first target and spreads the root stack's
// pages by the width the first page leaves free on the screen.
Result<void> adjustCarousel(core::ServiceRegistry& services, ecs::Entity sceneEntity, const ClampCameraZoom& zoom) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  const ecs::Entity stack = scene::findRootStack(entities);
  // With the carousel off, or without a valid root stack, there is nothing to adjust, and that
  // counts as success.
  if (!carouselOn(services) || scene::isNullId(stack) || !entities.registry.valid(stack)) return {};
  // The page frame and world matrix read below must match the current layout, so the scene is
  // brought up to date first; frameOf takes `fresh` from this step.
  QOR_TRY(const entities::UpToDate fresh, entities::bringSceneUpToDate(services, false));
  ecs::Registry& registry = entities.registry;
  // A position request already on the scene takes over the vertical paddings of the zoom request.
  // Its horizontal and zoomed paddings stay as they were.
  if (registry.allOf<ClampCameraPosition>(sceneEntity)) {
    registry.patch<ClampCameraPosition>(sceneEntity, [&zoom](ClampCameraPosition& p) {
      p.screenPaddingTop = zoom.screenPaddingTop;
      p.screenPaddingBottom = zoom.screenPaddingBottom;
    });
  }
  const ecs::Entity camera = scene::findCameraOfScene(entities, sceneEntity);
  if (scene::isNullId(camera) || !registry.allOf<designblocks::Camera>(camera)) return {};
  const types::OuterMargin2D& i =
      settings::getSettings(services.get<entities::MainEntitiesService>().registry).camera.safeAreaInsets;
  // Must come before the page is measured, since the free width depends on the zoom that this
  // framing gives the camera. `blocks` may not be empty here, which enableCameraZoomClamping
  // ensures.
  computeZoomToBlockCamera(camera, entities, zoom.blocks.front(),
                           {zoom.screenPaddingLeft, zoom.screenPaddingTop, zoom.screenPaddingRight,
                            zoom.screenPaddingBottom},
                           {i.left, i.top, i.right, i.bottom}, true);
  const std::vector<ecs::Entity> pages = designblocks::DesignBlockUtils::getPagesOfScene(sceneEntity, entities);
  if (pages.empty()) return makeError(ErrorId::EDITOR_CAMERA_CLAMP_NO_PAGES);
  const auto* world = registry.tryGet<scene::LocalToWorld>(pages.front());
  const auto* frame = designblocks::frameOf(fresh, registry, pages.front());
  if (world == nullptr || frame == nullptr) return makeError(ErrorId::EDITOR_CAMERA_CLAMP_PAGE_NOT_LAYOUTED);
  const designblocks::Camera& props = registry.get<designblocks::Camera>(camera);
  // Takes the page from its own space through the world to the screen, so its bounds can be
  // compared with the camera's resolution.
  const glm::mat4 toScreen = scene::getCameraMatrix(entities, sceneEntity, camera) * world->value;
  const designblocks::BoundingBox onScreen =
      designblocks::DesignBlockUtils::transformFrameBounds(toScreen, *frame, glm::vec4(0.0f));
  // The division turns pixels into units independent of the pixel ratio. A resolution 1200 wide, a
  // page 800 wide on screen and a ratio of 2 leave 200.
  const float freeWidth = (props.resolution.width - (onScreen.max.x - onScreen.min.x)) / props.pixelRatio;
  const auto* stackProps = registry.tryGet<designblocks::Stack>(stack);
  // Differences of up to 1 are ignored, and the free width must exceed the left padding. With 200
  // free and a left padding of 24, a spacing of 180 becomes 200, while 199.5 stays.
  if (stackProps != nullptr && std::abs(stackProps->spacing - freeWidth) > 1.0f && freeWidth > zoom.screenPaddingLeft) {
    registry.patch<designblocks::Stack>(stack, [freeWidth](designblocks::Stack& s) {
      s.spacing = freeWidth;
      s.spacingInScreenspace = true;
    });
  }
  return {};
}

}  // namespace

Result<void> enableCameraPositionClamping(core::ServiceRegistry& services, const std::vector<ecs::Entity>& targets,
                                          const std::array<float, 8>& paddings) {
  if (carouselOn(services)) return {};
  if (targets.empty()) return makeError(ErrorId::EDITOR_CAMERA_CLAMP_EMPTY_BLOCKS);
  auto& entities = services.get<entities::SceneEntitiesService>();
  QOR_TRY(const ecs::Entity sceneEntity, sceneOfTargets(entities, targets));
  // Done only after the checks have passed, so a call that fails keeps the former request.
  // Removing before emplacing leaves the scene with one request of this kind.
  entities.registry.remove<ClampCameraPosition>(sceneEntity);
  ClampCameraPosition request;
  request.blocks = targets;
  request.screenPaddingLeft = paddings[0];
  request.screenPaddingTop = paddings[1];
  request.screenPaddingRight = paddings[2];
  request.screenPaddingBottom = paddings[3];
  request.zoomedPaddingLeft = paddings[4];
  request.zoomedPaddingTop = paddings[5];
  request.zoomedPaddingRight = paddings[6];
  request.zoomedPaddingBottom = paddings[7];
  entities.registry.emplace<ClampCameraPosition>(sceneEntity, std::move(request));
  return {};
}

Result<bool> isCameraPositionClampingEnabled(core::ServiceRegistry& services, ecs::Entity block) {
  return isClampingEnabled<ClampCameraPosition>(services, block);
}

Result<void> disableCameraPositionClamping(core::ServiceRegistry& services, ecs::Entity block) {
  // Mirrors the enabling side: with the carousel on it reports success without looking at the
  // block and removes nothing. The zoom counterpart has no such exception.
  if (carouselOn(services)) return {};
  return disableClamping<ClampCameraPosition>(services, block, ErrorId::EDITOR_CAMERA_POSITION_CLAMP_NOT_ENABLED);
}

Result<void> enableCameraZoomClamping(core::ServiceRegistry& services, const std::vector<ecs::Entity>& targets,
                                      float minZoomLimit, float maxZoomLimit, const std::array<float, 4>& paddings) {
  // Comes before the range checks, because comparisons with NaN are false and would not reveal it.
  if (!std::isfinite(minZoomLimit) || !std::isfinite(maxZoomLimit)) {
    return makeError(ErrorId::EDITOR_CAMERA_ZOOM_LIMITS_NOT_FINITE);
  }
  for (const float padding : paddings) {
    if (!std::isfinite(padding)) return makeError(ErrorId::EDITOR_PADDING_NOT_FINITE);
  }
  if (targets.empty()) return makeError(ErrorId::EDITOR_CAMERA_CLAMP_BLOCKS_WITHOUT_SCENE);
  auto& entities = services.get<entities::SceneEntitiesService>();
  QOR_TRY(const ecs::Entity sceneEntity, sceneOfTargets(entities, targets));
  // Limits 0 and 0 are refused, as they would restrict nothing; 0.5 and 0 pass and leave the upper
  // side open.
  if (!(minZoomLimit > 0.0f) && !(maxZoomLimit > 0.0f)) {
    return makeError(ErrorId::EDITOR_CAMERA_ZOOM_CLAMP_LIMITS_INVALID);
  }
  // The order counts only when there is an upper limit: 2 and 1 fail, 2 and 0 pass.
  if (maxZoomLimit > 0.0f && minZoomLimit > maxZoomLimit) {
    return makeError(ErrorId::EDITOR_CAMERA_ZOOM_CLAMP_LIMITS_ORDER);
  }
  entities.registry.remove<ClampCameraZoom>(sceneEntity);
  ClampCameraZoom request;
  request.blocks = targets;
  request.minZoomLimit = minZoomLimit;
  request.maxZoomLimit = maxZoomLimit;
  request.screenPaddingLeft = paddings[0];
  request.screenPaddingTop = paddings[1];
  request.screenPaddingRight = paddings[2];
  request.screenPaddingBottom = paddings[3];
  // A copy rather than a reference into the registry, which adjustCarousel goes on to change while
  // it reads the request.
  const ClampCameraZoom stored = entities.registry.emplace<ClampCameraZoom>(sceneEntity, std::move(request));
  // The request is already stored at this point and stays so even if the carousel step returns an
  // error.
  return adjustCarousel(services, sceneEntity, stored);
}

Result<bool> isCameraZoomClampingEnabled(core::ServiceRegistry& services, ecs::Entity block) {
  return isClampingEnabled<ClampCameraZoom>(services, block);
}

Result<void> disableCameraZoomClamping(core::ServiceRegistry& services, ecs::Entity block) {
  return disableClamping<ClampCameraZoom>(services, block, ErrorId::EDITOR_CAMERA_ZOOM_CLAMP_NOT_ENABLED);
}

}  // namespace qor::editor
