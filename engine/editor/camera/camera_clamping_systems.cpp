/*
 * Applies the stored clamping requests to the cameras on each update. Both systems clear tags from
 * the last pass, do nothing more while a page is being transformed, and otherwise handle the
 * holders of a request one by one. The zoom is held between limits scaled by the zoom at which the
 * blocks fit the view; the position is held in a range around the centre of the padded block area.
 * Both measure the blocks with clampArea(), and tags on the camera tell later readers which limits
 * were met.
 */
#include "engine/editor/camera/camera_clamping_systems.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/commands/command.h"
#include "engine/core/service_registry.h"
#include "engine/designblocks/camera/camera_zoom.h"
#include "engine/ecs/tag_switch.h"
#include "engine/editor/camera/camera_view.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/camera_requests.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"
#include "engine/scene/scene_queries.h"
#include "engine/settings/settings_access.h"

namespace qor::editor {

namespace {

using designblocks::BoundingBox;

// The comparisons are strict, so a box without width or height fails. Callers rely on this before
// they divide by the size.
bool hasExtent(const BoundingBox& box) { return box.max.x > box.min.x && box.max.y > box.min.y; }

void merge(BoundingBox& into, const BoundingBox& box) {
  into.min = glm::min(into.min, box.min);
  into.max = glm::max(into.max, box.max);
}

template <typename Tag>
void clearTag(ecs::Registry& registry) {
  if (auto* storage = registry.findStorage<Tag>()) {
    // Copied because each removal changes the packed storage.
    const std::vector<ecs::Entity> tagged(storage->packed().begin(), storage->packed().end());
    for (const ecs::Entity e : tagged) registry.remove<Tag>(e);
  }
}

// The scene of a request's entity: its SceneRef, else itself as a scene.
ecs::Entity requestScene(const ecs::Registry& registry, ecs::Entity e) {
  if (const auto* ref = registry.tryGet<scene::SceneRef>(e)) return ref->value;
  // A holder that is neither gets the null entity, which the live() checks of the callers then
  // turn into no clamping.
  return registry.allOf<scene::SceneTag>(e) ? e : ecs::nullEntity;
}

bool live(const ecs::Registry& registry, ecs::Entity e) { return !scene::isNullId(e) && registry.valid(e); }

// Collects the holders up front, so that changes to the registry during clamping cannot disturb
// the iteration.
template <typename Request>
std::vector<ecs::Entity> requestHolders(const ecs::Registry& registry) {
  std::vector<ecs::Entity> holders;
  if (const auto* storage = registry.findStorage<Request>()) {
    for (const ecs::Entity e : *storage) holders.push_back(e);
  }
  return holders;
}

types::OuterMargin2D insetsOf(core::ServiceRegistry& services) {
  return settings::getSettings(services.get<entities::MainEntitiesService>().registry).camera.safeAreaInsets;
}

// Turns the request's relative limits into absolute zoom values and moves the camera's zoom
// between them. If the request names a single block that is itself a camera, that camera is
// clamped against the scene's zoom scale; otherwise the scene's camera is clamped against the zoom
// that fits the blocks.
void clampZoomOf(core::ServiceRegistry& services, ecs::Entity holder) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;
  const ClampCameraZoom& request = registry.get<ClampCameraZoom>(holder);
  const ecs::Entity sceneEntity = requestScene(registry, holder);
  const bool cameraMode = request.blocks.size() == 1 && live(registry, request.blocks.front()) &&
                          registry.allOf<designblocks::Camera>(request.blocks.front());
  const ecs::Entity camera =
      cameraMode ? request.blocks.front() : scene::findCameraOfScene(entities, sceneEntity);
  if (!live(registry, camera) || !live(registry, sceneEntity) || !registry.allOf<designblocks::Camera>(camera)) return;
  const designblocks::Camera& props = registry.get<designblocks::Camera>(camera);
  float scale = 1.0f;
  if (cameraMode) {
    scale = sceneZoomScale(entities, sceneEntity);
  } else {
    const BoundingBox area = clampArea(entities, request.blocks);
    if (!hasExtent(area)) return;
    const types::OuterMargin2D insets = insetsOf(services);
    const float padX = request.screenPaddingLeft + request.screenPaddingRight + insets.left + insets.right;
    const float padY = request.screenPaddingTop + request.screenPaddingBottom + insets.top + insets.bottom;
    // Paddings and insets are multiplied by the pixel ratio to match the resolution. For a 1000 by
    // 800 view, ratio 2, paddings of 50 on each side, no insets and a 400 by 200 area, fitX is 800
    // / 400 = 2 and fitY is 600 / 200 = 3.
    const float fitX = (props.resolution.width - props.pixelRatio * padX) / (area.max.x - area.min.x);
    const float fitY = (props.resolution.height - props.pixelRatio * padY) / (area.max.y - area.min.y);
    // The smaller fit shows the whole area, here 2. The floor keeps the scale positive when the
    // paddings take up more than the view.
    scale = std::max(0.0001f, std::min(fitX, fitY));
  }
  // With a scale of 2, limits of 0.5 and 3 become zooms of 1 and 6.
  const float lo = request.minZoomLimit * scale;
  const float hi = request.maxZoomLimit * scale;
  const bool hasLo = request.minZoomLimit > 0.0f;
  const bool hasHi = request.maxZoomLimit > 0.0f;
  float zoom = props.zoomLevel;
  if (hasLo) zoom = std::max(lo, zoom);
  if (hasHi) zoom = std::min(hi, zoom);
  if (zoom != props.zoomLevel) {
    registry.patch<designblocks::Camera>(camera, [zoom](designblocks::Camera& c) { c.zoomLevel = zoom; });
  }
  // The tag says that the zoom lies on the limit, even if this pass did not have to move it.
  // Nothing is switched off here, because the update has cleared both tags beforehand.
  if (hasLo && std::abs(zoom - lo) < 0.0001f) ecs::setTag<CameraZoomMinClampedTag>(registry, camera, true);
  if (hasHi && std::abs(zoom - hi) < 0.0001f) ecs::setTag<CameraZoomMaxClampedTag>(registry, camera, true);
}

// The camera's x and y in absolute units, or nothing.
std::optional<glm::vec2> absolutePosition(const ecs::Registry& registry, ecs::Entity camera) {
  const auto* position = registry.tryGet<layout::Position>(camera);
  if (position == nullptr || position->left.unit != layout::LayoutUnit::DesignUnit ||
      position->top.unit != layout::LayoutUnit::DesignUnit) {
    return std::nullopt;
  }
  return glm::vec2(position->left.value, position->top.value);
}

void writeCameraPosition(ecs::Registry& registry, ecs::Entity camera, const glm::vec2& target) {
  registry.patch<layout::Position>(camera, [&target](layout::Position& p) {
    p.left = layout::LayoutValue::designUnits(target.x);
    p.top = layout::LayoutValue::designUnits(target.y);
    // The opposite sides are cleared so that left and top alone place the camera.
    p.right = layout::LayoutValue::undefined();
    p.bottom = layout::LayoutValue::undefined();
  });
}

// Works out, for each axis, a centre and a half range within which the camera position may lie,
// and pulls the position back into it. The range follows from the block area, widened by the
// paddings, and from how much of it the view shows at the current zoom.
void clampPositionOf(core::ServiceRegistry& services, ecs::Entity holder) {
  auto& entities = services.get<entities::SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;
  const ClampCameraPosition& request = registry.get<ClampCameraPosition>(holder);
  const ecs::Entity sceneEntity = requestScene(registry, holder);
  const ecs::Entity camera = scene::findCameraOfScene(entities, sceneEntity);
  if (!live(registry, camera) || !live(registry, sceneEntity) || !registry.allOf<designblocks::Camera>(camera)) return;
  const designblocks::Camera& props = registry.get<designblocks::Camera>(camera);
  const settings::QORSettings& settings = settings::getSettings(services.get<entities::MainEntitiesService>().registry);
  const BoundingBox area = clampArea(entities, request.blocks);
  if (!hasExtent(area)) return;
  float sceneScale = 1.0f;
  if (const auto* world = registry.tryGet<scene::LocalToWorld>(sceneEntity)) {
    // The w of 0 leaves out the translation, so the length is the scene's scale along x alone.
    sceneScale = glm::length(glm::vec3(world->value * glm::vec4(1.0f, 0.0f, 0.0f, 0.0f)));
  }
  const float zoom = props.zoomLevel;
  const float zEff = zoom * sceneScale;
  const float u = zoom / sceneZoomScale(entities, sceneEntity);
  // The zoomed paddings grow with the square of the zoom above the scene's zoom scale, up to five
  // times: u = 2 gives 4, u = 3 gives 5 instead of 9, and u of 1 or less gives 1.
  const float growth = u > 1.0f ? std::min(5.0f, u * u) : 1.0f;
  const types::OuterMargin2D& inset = settings.camera.safeAreaInsets;
  // Converts screen paddings to the units of the area. With ratio 2, zoom 4 and scene scale 1, k
  // is 0.5, so a padding of 20 widens the area by 10.
  const float k = props.pixelRatio / zEff;
  const glm::vec2 low(area.min.x - (request.screenPaddingLeft + inset.left) * k - request.zoomedPaddingLeft * growth * k,
                      area.min.y - (request.screenPaddingTop + inset.top) * k - request.zoomedPaddingTop * growth * k);
  const glm::vec2 high(
      area.max.x + (request.screenPaddingRight + inset.right) * k + request.zoomedPaddingRight * growth * k,
      area.max.y + (request.screenPaddingBottom + inset.bottom) * k + request.zoomedPaddingBottom * growth * k);
  const glm::vec2 centre = (low + high) * 0.5f;
  const glm::vec2 size = high - low;
  const glm::vec2 visible(props.resolution.width / zoom, props.resolution.height / zoom);
  const bool reverse = settings.camera.clamping.overshootMode == settings::CameraClampingOvershootMode::Reverse;
  // An area of 1000 with 600 visible gives 200 in both modes, so a centre of 500 allows 300 to
  // 700. An area of 400 with 600 visible gives 0, which pins the camera to the centre, but 100 in
  // Reverse mode, which lets it move.
  const glm::vec2 half = reverse ? glm::abs(visible - size) * 0.5f : glm::max(size - visible, glm::vec2(0.0f)) * 0.5f;
  const std::optional<glm::vec2> position = absolutePosition(registry, camera);
  bool clamped[2] = {false, false};
  glm::vec2 target(0.0f);
  // A position that is not in design units on both sides is neither moved nor reported as clamped.
  if (position) {
    target = glm::min(centre + half, glm::max(centre - half, *position));
    // Deviations up to 0.001 count as rounding, so a camera already at its bound is not rewritten
    // on each update.
    for (int axis = 0; axis < 2; ++axis) clamped[axis] = std::abs(target[axis] - (*position)[axis]) > 0.001f;
    if (clamped[0] || clamped[1]) writeCameraPosition(registry, camera, target);
  }
  bool atBound[2] = {false, false};
  for (int axis = 0; axis < 2; ++axis) {
    // An axis is marked only if this pass moved it; a camera that merely rests on the bound is
    // not, unlike with the zoom tags.
    atBound[axis] = clamped[axis] && (std::abs(target[axis] - (centre[axis] - half[axis])) <= 1e-6f ||
                                      std::abs(target[axis] - (centre[axis] + half[axis])) <= 1e-6f);
  }
  ecs::setTag<CameraPositionXClampedTag>(registry, camera, atBound[0]);
  ecs::setTag<CameraPositionYClampedTag>(registry, camera, atBound[1]);
  ecs::setTag<CameraPositionClampedTag>(registry, camera, atBound[0] || atBound[1]);
}

}  // namespace

// Joins the global bounds of the blocks, skipping dead entities and boxes without extent. If no
// block contributes, the box is returned as constructed, so callers test it with hasExtent()
// before use.
BoundingBox clampArea(const entities::SceneEntitiesService& entities, std::span<const ecs::Entity> blocks) {
  const ecs::Registry& registry = entities.registry;
  BoundingBox area;
  for (const ecs::Entity block : blocks) {
    if (!live(registry, block)) continue;
    // A scene is measured by its content, another block by its own bounding box.
    BoundingBox box = registry.allOf<scene::SceneTag>(block)
                          ? scene::getSceneContentBounds(entities, block, true, true)
                          : designblocks::DesignBlockUtils::getGlobalBoundingBox(block, entities, false, true);
    if (!hasExtent(box)) continue;
    if (registry.allOf<designblocks::Page>(block)) {
      if (const auto* margin = registry.tryGet<layout::Margin>(block)) {
        // Margins belong to a page's area: a page from 0 to 100 with left and right margins of 10
        // counts as -10 to 110.
        box.min -= glm::vec2(margin->left, margin->top);
        box.max += glm::vec2(margin->right, margin->bottom);
      }
    }
    merge(area, box);
  }
  return area;
}

void ClampCameraZoomSystem::update(core::ServiceRegistry& services) const {
  ecs::Registry& registry = services.get<entities::SceneEntitiesService>().registry;
  // Cleared before the early return, so the camera does not stay marked as clamped while a page is
  // being transformed.
  clearTag<CameraZoomMinClampedTag>(registry);
  clearTag<CameraZoomMaxClampedTag>(registry);
  if (pageIsBeingTransformed(registry)) return;
  for (const ecs::Entity holder : requestHolders<ClampCameraZoom>(registry)) {
    // Checked again because clamping an earlier holder changes the registry, and the request may
    // be gone by now.
    if (registry.allOf<ClampCameraZoom>(holder)) clampZoomOf(services, holder);
  }
}

void ClampCameraPositionSystem::update(core::ServiceRegistry& services) const {
  ecs::Registry& registry = services.get<entities::SceneEntitiesService>().registry;
  clearTag<CameraPositionClampedTag>(registry);
  // Leaves the camera where it is during the transform; the next update after it clamps again.
  if (pageIsBeingTransformed(registry)) return;
  for (const ecs::Entity holder : requestHolders<ClampCameraPosition>(registry)) {
    if (registry.allOf<ClampCameraPosition>(holder)) clampPositionOf(services, holder);
  }
}

}  // namespace qor::editor
