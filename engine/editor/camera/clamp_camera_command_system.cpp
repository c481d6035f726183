// The one-shot clamp of the root camera to the scene content.
#include <algorithm>
#include <cmath>

#include "engine/commands/command.h"
#include "engine/core/service_registry.h"
#include "engine/editor/camera/camera_clamping_systems.h"
#include "engine/editor/camera/camera_view.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/editor/camera_requests.h"
#include "engine/model/layout/layout_components.h"
#include "engine/scene/scene_queries.h"
#include "engine/settings/settings_access.h"

namespace qor::editor {

namespace {

bool liveEntity(const ecs::Registry& registry, ecs::Entity e) { return !scene::isNullId(e) && registry.valid(e); }

// Adds the tag only where it is missing and removes it otherwise, so calling it with a fresh
// result also clears a tag left by an earlier command.
template <typename Tag>
void markTag(ecs::Registry& registry, ecs::Entity e, bool on) {
  if (on && !registry.allOf<Tag>(e)) registry.emplace<Tag>(e);
  if (!on) registry.remove<Tag>(e);
}

// The area grown by the extended panning margin when the scene asks for it.
designblocks::BoundingBox panningArea(const entities::SceneEntitiesService& entities, ecs::Entity sceneEntity) {
  designblocks::BoundingBox area = scene::getSceneContentBounds(entities, sceneEntity, true, true);
  const auto* props = entities.registry.tryGet<designblocks::SceneProps>(sceneEntity);
  if (props != nullptr && props->extendedPanningArea) {
    const glm::vec2 centre = (area.min + area.max) * 0.5f;
    // The area reaches at least 10000 units from its centre in each direction. Content from 0 to
    // 3000 has its centre at 1500 and grows to -8500 to 11500; content wider than 20000 keeps its
    // width.
    area.min = glm::min(area.min, centre - glm::vec2(10000.0f));
    area.max = glm::max(area.max, centre + glm::vec2(10000.0f));
  }
  return area;
}

}  // namespace

std::optional<commands::CommandBuffer> ClampCameraCommandSystem::update(const ecs::Entity entity,
                                                                        const ClampCameraCommand& command,
                                                                        core::ServiceRegistry& services) const {
  auto& main = services.get<entities::MainEntitiesService>();
  auto& entities = services.get<entities::SceneEntitiesService>();
  ecs::Registry& registry = entities.registry;
  const ecs::Entity sceneEntity = scene::findRootScene(entities);
  // All failing checks come before the first write, so a failed command leaves the camera and its
  // tags as they were.
  if (!liveEntity(registry, sceneEntity)) return commands::fail(main, entity, ErrorId::SCENE_NOT_VALID);
  const ecs::Entity camera = scene::findRootSceneCamera(entities);
  if (!liveEntity(registry, camera) || !registry.allOf<designblocks::Camera>(camera)) {
    return commands::fail(main, entity, ErrorId::EDITOR_CAMERA_NOT_VALID);
  }
  const designblocks::BoundingBox area = panningArea(entities, sceneEntity);
  // Written as negated comparisons so that a NaN bound is refused along with empty and inverted
  // areas.
  if (!(area.max.x > area.min.x) || !(area.max.y > area.min.y)) {
    return commands::fail(main, entity, ErrorId::EDITOR_SCENE_SIZE_UNAVAILABLE);
  }
  const designblocks::Camera& props = registry.get<designblocks::Camera>(camera);
  const types::OuterMargin2D& inset = settings::getSettings(main.registry).camera.safeAreaInsets;
  const float zoom = props.zoomLevel;
  // The part of the scene that is visible between the insets, in design units. A width of 2000
  // pixels at pixel ratio 2 with insets of 50 on both sides and zoom 2 shows (2000 - 200) / 2 =
  // 900 units.
  const glm::vec2 visible((props.resolution.width - props.pixelRatio * (inset.left + inset.right)) / zoom,
                          (props.resolution.height - props.pixelRatio * (inset.top + inset.bottom)) / zoom);
  // One pixel in design units, the tolerance for the size comparisons below.
  const float e = 1.0f / zoom;
  glm::vec2 size = area.max - area.min;
  const glm::vec2 centre = (area.min + area.max) * 0.5f;
  const glm::vec2 padding(static_cast<float>(command.horizontalPaddingInPixels),
                          static_cast<float>(command.verticalPaddingInPixels));
  for (int axis = 0; axis < 2; ++axis) {
    // Only an axis on which the content exceeds the view gets the padding. A padding of 20 at
    // pixel ratio 2 and zoom 2 adds 40 units to the size.
    if (size[axis] > visible[axis] + e) size[axis] += 2.0f * padding[axis] * props.pixelRatio / zoom;
  }
  glm::vec2 lo = centre;
  glm::vec2 hi = centre;
  for (int axis = 0; axis < 2; ++axis) {
    const float excess = std::max(size[axis] - visible[axis], 0.0f);
    // The camera centre may travel by half the excess to either side. With size 1000, 900 visible
    // and the centre at 500, the range is 450 to 550. An excess below one pixel counts as fitting,
    // and the range shrinks to the centre.
    const float half = excess >= e ? excess * 0.5f : 0.0f;
    lo[axis] = centre[axis] - half;
    hi[axis] = centre[axis] + half;
  }

  // The low end is the answer for a camera without a position, which is then placed there. A
  // position in other units also reports the low end, but the camera isn't moved.
  glm::vec2 target = lo;
  bool clamped[2] = {false, false};
  const auto* position = registry.tryGet<layout::Position>(camera);
  if (position == nullptr) {
    clamped[0] = clamped[1] = true;
  } else if (position->left.unit == layout::LayoutUnit::DesignUnit &&
             position->top.unit == layout::LayoutUnit::DesignUnit) {
    const glm::vec2 p(position->left.value, position->top.value);
    if (pageIsBeingTransformed(registry)) {
      // During a page edit the target is the camera's own position, so neither axis counts as
      // clamped and nothing is written.
      target = p;
    } else {
      target = glm::min(hi, glm::max(lo, p));
      // Differences up to 0.001 are taken as rounding and not as a clamp.
      for (int axis = 0; axis < 2; ++axis) clamped[axis] = std::abs(target[axis] - p[axis]) > 0.001f;
    }
  }
  const auto* requests = registry.findStorage<ClampCameraPosition>();
  // A position request only stops the write. The result and the tags below still describe the
  // clamped target.
  if ((clamped[0] || clamped[1]) && (requests == nullptr || requests->empty())) {
    registry.emplaceOrReplace<layout::Position>(camera, layout::Position{});
    registry.patch<layout::Position>(camera, [&target](layout::Position& p) {
      p.left = layout::LayoutValue::designUnits(target.x);
      p.top = layout::LayoutValue::designUnits(target.y);
    });
  }
  ClampCameraCommandResult result;
  for (int axis = 0; axis < 2; ++axis) {
    const float range = hi[axis] - lo[axis];
    // In a range of 450 to 550, a target of 525 gives 75. An axis without a range answers 0, which
    // also avoids dividing by zero.
    result.scrollPercentage[axis] = range == 0.0f ? 0.0f : (target[axis] - lo[axis]) * 100.0f / range;
  }
  result.sceneSize = size;
  // An axis is tagged only if this command had to move it and it ended at a limit. Running the
  // command again with the camera in range clears the tags.
  const bool atX = clamped[0] && (result.scrollPercentage.x >= 100.0f || result.scrollPercentage.x <= 0.0f);
  const bool atY = clamped[1] && (result.scrollPercentage.y >= 100.0f || result.scrollPercentage.y <= 0.0f);
  markTag<CameraPositionXClampedTag>(registry, camera, atX);
  markTag<CameraPositionYClampedTag>(registry, camera, atY);
  markTag<CameraPositionClampedTag>(registry, camera, atX || atY);
  return commands::succeed(main, entity, ecs::MetaAny(result));
}

}  // namespace qor::editor
