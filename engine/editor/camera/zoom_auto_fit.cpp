/*
 * Keeps a camera's zoom fitted to one block by means of a ZoomAutoFit component in the scene
 * registry, the only state involved. Enabling clears the fits of the block's scene and then
 * attaches a fresh component; disabling takes it away again. On each update the system reads the
 * component that is last in storage, measures that block, has the zoom computed from the view
 * size, and writes it to the camera of the block's scene. Nothing is fitted at the moment of
 * enabling: the zoom changes with the next update.
 */
#include "engine/editor/camera/zoom_auto_fit.h"

#include <cmath>
#include <string>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/editor/camera/camera_view.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/operations/block_metadata.h"
#include "engine/scene/block_checks.h"
#include "engine/scene/scene_queries.h"
#include "engine/settings/settings_access.h"

namespace qor::editor {

namespace {

constexpr const char* kSceneType = "//velmar.qor/scene";

bool finite(float a, float b, float c, float d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Every entity whose SceneRef names the scene and that carries T.
template <typename T>
std::vector<ecs::Entity> blocksOfSceneWith(ecs::Registry& registry, ecs::Entity scene) {
  // The matches are copied into a vector of their own, so a caller can remove T from them without
  // disturbing the storage being walked.
  std::vector<ecs::Entity> found;
  const auto* storage = registry.findStorage<T>();
  if (storage == nullptr) return found;
  for (const ecs::Entity e : storage->packed()) {
    const auto* ref = registry.tryGet<scene::SceneRef>(e);
    if (ref != nullptr && ref->value == scene) found.push_back(e);
  }
  return found;
}

}  // namespace

Result<void> enableZoomAutoFit(core::ServiceRegistry& services, ecs::Entity block, ZoomAutoFitAxis axis, float left,
                               float top, float right, float bottom) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (!finite(left, top, right, bottom)) return makeError(ErrorId::EDITOR_PADDING_NOT_FINITE);
  const ecs::Entity sceneEntity = findSceneOfBlock(entities, block);
  // Runs only after the checks, so a rejected call leaves a running fit alone. The result is
  // dropped because having no fit to end is a normal case here.
  if (entities.registry.valid(sceneEntity)) (void)disableZoomAutoFit(services, sceneEntity);
  ecs::Registry& registry = entities.registry;
  // The sweep above finds blocks through their SceneRef, so a block without a valid scene could
  // still carry its own fit. Removing it and attaching it again also puts it at the end of the
  // storage, where the system looks.
  registry.remove<ZoomAutoFit>(block);
  ZoomAutoFit fit;
  fit.axis = axis;
  // Paddings of the axis that is not fitted keep the component's defaults, whatever the caller
  // passed for them.
  if (axis != ZoomAutoFitAxis::Vertical) {
    fit.paddingLeft = left;
    fit.paddingRight = right;
  }
  if (axis != ZoomAutoFitAxis::Horizontal) {
    fit.paddingTop = top;
    fit.paddingBottom = bottom;
  }
  registry.emplace<ZoomAutoFit>(block, fit);
  return {};
}

Result<void> disableZoomAutoFit(core::ServiceRegistry& services, ecs::Entity block) {
  QOR_TRY(const std::string type, operations::getType(services, block));
  ecs::Registry& registry = services.get<entities::SceneEntitiesService>().registry;
  bool removed = registry.remove<ZoomAutoFit>(block) > 0;
  if (type == kSceneType) {
    for (const ecs::Entity e : blocksOfSceneWith<ZoomAutoFit>(registry, block)) {
      // The removal has to stand left of the ||: with `removed` first, the loop would stop
      // removing after its first success.
      removed = registry.remove<ZoomAutoFit>(e) > 0 || removed;
    }
  }
  if (!removed) return makeError(ErrorId::EDITOR_ZOOM_AUTO_FIT_NOT_ENABLED);
  return {};
}

Result<bool> isZoomAutoFitEnabled(core::ServiceRegistry& services, ecs::Entity block) {
  QOR_TRY(const std::string type, operations::getType(services, block));
  ecs::Registry& registry = services.get<entities::SceneEntitiesService>().registry;
  if (registry.allOf<ZoomAutoFit>(block)) return true;
  return type == kSceneType && !blocksOfSceneWith<ZoomAutoFit>(registry, block).empty();
}

// Example for Both: a 1000 x 800 view at ratio 2 with left and right paddings of 50 and no insets
// leaves 800 x 800; a 400 x 200 block gives zoomX 2 and zoomY 4, and the smaller, 2, shows the
// whole block.
float autoFitZoom(const ZoomAutoFit& fit, float viewWidth, float viewHeight, float pixelRatio, const float insets[4],
                  float blockWidth, float blockHeight) {
  float width = viewWidth - (insets[0] + insets[2]) * pixelRatio - (fit.paddingLeft + fit.paddingRight) * pixelRatio;
  float height =
      viewHeight - (insets[1] + insets[3]) * pixelRatio - (fit.paddingTop + fit.paddingBottom) * pixelRatio;
  // Written as a negated comparison so that NaN ends up as 1 too. A 100 pixel view with paddings
  // of 60 on both sides at ratio 1 would otherwise give -20 and a negative zoom.
  if (!(width >= 1.0f)) width = 1.0f;
  if (!(height >= 1.0f)) height = 1.0f;
  // One unusable side replaces both: a 0 x 200 block counts as 1 x 1, which keeps the divisions
  // below finite.
  if (!(blockWidth > 0.0f && blockHeight > 0.0f)) blockWidth = blockHeight = 1.0f;
  const float zoomY = height / blockHeight;
  const float zoomX = width / blockWidth;
  float zoom = zoomX;
  if (fit.axis == ZoomAutoFitAxis::Vertical) zoom = zoomY;
  if (fit.axis == ZoomAutoFitAxis::Both) zoom = zoomY < zoomX ? zoomY : zoomX;
  // A negative minZoomLevel means no lower limit. The limit is applied last and wins over the fit:
  // with 0.5, a fit of 0.2 becomes 0.5 and the block extends past the view.
  if (fit.minZoomLevel >= 0.0f && fit.minZoomLevel > zoom) zoom = fit.minZoomLevel;
  return zoom;
}

void ZoomAutoFitSystem::update(core::ServiceRegistry& services) const {
  auto& entities = services.get<entities::SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;
  const auto* fits = registry.findStorage<ZoomAutoFit>();
  if (fits == nullptr || fits->empty()) return;
  const ecs::Entity block = fits->at(fits->size() - 1);
  const ecs::Entity sceneEntity = scene::getSceneOf(entities, block);
  const ecs::Entity camera = scene::findCameraOfScene(entities, sceneEntity);
  if (scene::isNullId(camera) || !registry.valid(camera)) return;
  if (pageIsBeingTransformed(registry)) return;
  // A running animation writes towards its own target, so fitting now would compete with it. The
  // fit component stays in place, and fitting resumes once the request is gone.
  if (registry.allOf<CameraAnimationRequest>(camera)) return;
  const auto* cameraProps = registry.tryGet<designblocks::Camera>(camera);
  if (cameraProps == nullptr) return;
  const types::OuterMargin2D& inset =
      settings::getSettings(services.get<entities::MainEntitiesService>().registry).camera.safeAreaInsets;
  // The order left, top, right, bottom matters: autoFitZoom takes entries 0 and 2 off the width, 1
  // and 3 off the height.
  const float insets[4] = {inset.left, inset.top, inset.right, inset.bottom};
  const designblocks::BoundingBox box =
      designblocks::DesignBlockUtils::getGlobalBoundingBox(block, entities, false, false);
  float width = box.max.x - box.min.x;
  float height = box.max.y - box.min.y;
  // Margins count as part of the block: a box 400 wide with 10 on either side is fitted as 420.
  if (const auto* margin = registry.tryGet<layout::Margin>(block)) {
    width += margin->left + margin->right;
    height += margin->top + margin->bottom;
  }
  const float zoom = autoFitZoom(fits->get(block), cameraProps->resolution.width,
                                 cameraProps->resolution.height, cameraProps->pixelRatio, insets, width, height);
  // Exact comparison is enough, as unchanged inputs give the same float again; the camera is then
  // not patched on every update.
  if (cameraProps->zoomLevel == zoom) return;
  registry.patch<designblocks::Camera>(camera, [zoom](designblocks::Camera& c) { c.zoomLevel = zoom; });
}

}  // namespace qor::editor
