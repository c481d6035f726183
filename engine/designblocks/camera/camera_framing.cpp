/*
 * Gathers the camera, the block's box, its margins and the stack around it from the entity
 * registry, passes them as plain values to the camera arithmetic, and writes the answer back to
 * the camera. computeZoomToBlockTarget does the gathering and computeZoomToBlockCamera applies its
 * result. With screen-space stack spacing the target depends on the camera's current zoom, so it
 * has to be computed before the new zoom is written.
 */
#include "engine/designblocks/camera/camera_framing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/frame_writes.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/model/designblocks/page_membership.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/scene_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::editor {

namespace {

using designblocks::BoundingBox;
using designblocks::Camera;
using designblocks::Stack;
using ecs::Entity;
namespace DBU = designblocks::DesignBlockUtils;

void unite(BoundingBox& box, const BoundingBox& other) {
  box.min = glm::min(box.min, other.min);
  box.max = glm::max(box.max, other.max);
}

// The scene's content: the children of its stack for a stacked scene,
// otherwise its children without the camera; hidden blocks left out.
BoundingBox sceneContentBox(const entities::SceneEntitiesService& entities, Entity scene) {
  const auto& registry = entities.registry;
  BoundingBox box;
  const auto* children = std::as_const(registry).tryGet<scene::Children>(scene);
  if (children == nullptr) return box;
  std::vector<Entity> content = children->value;
  const auto* props = std::as_const(registry).tryGet<designblocks::SceneProps>(scene);
  // In any layout but Free, the first valid Stack child supplies the content, and a stack without
  // Children supplies none. If no such child is found, the scene's own children stay in use.
  if (props != nullptr && props->layout != types::SceneLayout::Free) {
    for (Entity child : children->value) {
      if (registry.valid(child) && registry.allOf<Stack>(child)) {
        const auto* stackChildren = std::as_const(registry).tryGet<scene::Children>(child);
        content = stackChildren != nullptr ? stackChildren->value : std::vector<Entity>{};
        break;
      }
    }
  }
  for (Entity child : content) {
    if (!registry.valid(child) || registry.allOf<Camera>(child) || registry.allOf<designblocks::HiddenTag>(child)) {
      continue;
    }
    unite(box, DBU::getGlobalBoundingBox(child, entities, false, true));
  }
  return box;
}

// The stack whose screen-space spacing affects the framing of `block`.
Entity findStack(const entities::SceneEntitiesService& entities, Entity block, bool isScene) {
  const auto& registry = entities.registry;
  // A scene is matched with the first Stack among its direct children, a page with its direct
  // parent when that is a Stack. Other blocks get the null entity, and their framing then ignores
  // stack spacing.
  if (isScene) {
    if (const auto* children = std::as_const(registry).tryGet<scene::Children>(block)) {
      for (Entity child : children->value) {
        if (registry.valid(child) && registry.allOf<Stack>(child)) return child;
      }
    }
    return ecs::nullEntity;
  }
  if (registry.allOf<designblocks::Page>(block)) {
    if (const auto* parent = std::as_const(registry).tryGet<scene::Parent>(block)) {
      if (registry.valid(parent->value) && registry.allOf<Stack>(parent->value)) return parent->value;
    }
  }
  return ecs::nullEntity;
}

// For a scene, one matching decoration anywhere in the registry is enough; for another block, a
// decoration's PageRef must name that block. All three components are required, so a decoration
// without Text does not count. The loop only reads, despite the const_cast.
bool hasPageTitle(const entities::SceneEntitiesService& entities, Entity block, bool isScene) {
  auto& registry = const_cast<ecs::Registry&>(entities.registry);
  for (Entity decoration :
       registry.view<designblocks::PageRef, designblocks::PageDecorationTag, designblocks::Text>()) {
    if (isScene) return true;
    if (registry.get<designblocks::PageRef>(decoration).value == block) return true;
  }
  return false;
}

}  // namespace

std::optional<float> getCameraZoomLevel(const Entity& camera, entities::SceneEntitiesService& entities) {
  const auto& registry = entities.registry;
  const float zoom = registry.get<Camera>(camera).zoomLevel;
  Entity sceneEntity = ecs::nullEntity;
  if (const auto* ref = std::as_const(registry).tryGet<scene::SceneRef>(camera)) {
    sceneEntity = ref->value;
  } else if (registry.allOf<scene::SceneTag>(camera)) {
    sceneEntity = camera;
  }
  // The scene entity may still be null here, or refer to a scene that no longer exists, so it is
  // checked before the lookup.
  const auto* props =
      registry.valid(sceneEntity) ? registry.tryGet<designblocks::SceneProps>(sceneEntity) : nullptr;
  if (props == nullptr) return zoom;
  return designUnitZoomLevel(zoom, props->designUnit, props->dpi);
}

glm::vec2 getViewportCenter(entities::SceneEntitiesService& entities, Entity camera, const EdgeInsets& insets) {
  const auto& registry = entities.registry;
  glm::vec2 base{0.0f, 0.0f};
  if (const auto* position = std::as_const(registry).tryGet<layout::Position>(camera)) {
    const auto absolute = [](const layout::LayoutValue& v) { return v.unit == layout::LayoutUnit::DesignUnit; };
    // A pair counts only when both of its members are in design units, left and top being tried
    // first. With neither pair complete the base stays (0, 0) and the result is the inset offset
    // alone.
    if (absolute(position->left) && absolute(position->top)) {
      base = {position->left.value, position->top.value};
    } else if (absolute(position->right) && absolute(position->bottom)) {
      base = {position->right.value, position->bottom.value};
    }
  }
  return base + viewportCenterOffset(registry.get<Camera>(camera), insets);
}

FramingTarget computeZoomToBlockTarget(const Entity& camera, entities::SceneEntitiesService& entities,
                                       const Entity& block, const EdgeInsets& paddings, const EdgeInsets& insets,
                                       bool withPageTitle) {
  auto& registry = entities.registry;
  FramingInput input;
  input.camera = registry.get<Camera>(camera);
  input.paddings = paddings;
  input.insets = insets;
  input.isScene = registry.allOf<scene::SceneTag>(block);

  BoundingBox box = input.isScene ? sceneContentBox(entities, block) : DBU::getGlobalBoundingBox(block, entities, false, true);
  // The margins are added to the world box as they stand, with no scaling, and they apply to a
  // scene too if it carries a Margin.
  if (const auto* margin = std::as_const(registry).tryGet<layout::Margin>(block)) {
    box.min -= glm::vec2(margin->left, margin->top);
    box.max += glm::vec2(margin->right, margin->bottom);
  }
  input.minX = box.min.x;
  input.minY = box.min.y;
  input.maxX = box.max.x;
  input.maxY = box.max.y;

  const Entity stack = findStack(entities, block, input.isScene);
  const Stack* stackProps = registry.valid(stack) ? registry.tryGet<Stack>(stack) : nullptr;
  if (stackProps != nullptr && stackProps->spacingInScreenspace && stackProps->spacing > 0.0f) {
    if (const auto* children = std::as_const(registry).tryGet<scene::Children>(stack)) {
      std::int32_t counted = 0;
      // Stays -1 when the block is not among the counted children, as when a whole scene is
      // framed. The framing then applies no per-page shift, which needs an index above 0.
      std::int32_t index = -1;
      for (Entity child : children->value) {
        // Skipped children take no part in either number, so index and gaps describe the same
        // sequence. For children A, hidden B and C, framing C gives index 1 and one gap.
        if (!registry.valid(child) ||
            registry.anyOf<designblocks::GeneratedDesignBlockTag, designblocks::HiddenTag>(child)) {
          continue;
        }
        if (child == block) index = counted;
        ++counted;
      }
      // A single child has no gap beside it, so the input stays unstacked and the spacing is
      // ignored.
      if (counted >= 2) {
        input.stacked = true;
        input.stack.gaps = counted - 1;
        input.stack.index = index;
        input.stack.spacing = stackProps->spacing;
        input.stack.vertical = stackProps->axis == types::StackAxis::Vertical;
        if (const auto* world = std::as_const(registry).tryGet<scene::LocalToWorld>(stack)) {
          // The length of the first column is the scale along the stack's local x axis. Taking the
          // length, not the first element, keeps a rotation of the stack from changing it.
          input.stack.worldScale = glm::length(glm::vec3(world->value[0]));
        }
      }
    }
  }

  if (withPageTitle && hasPageTitle(entities, block, input.isScene)) {
    // Without a stack the axis and spacing passed are mere fillers, because pageTitleSpace returns
    // its full height as soon as inStack is false.
    input.titleSpace = pageTitleSpace(stackProps != nullptr, stackProps != nullptr ? stackProps->axis
                                                                                   : types::StackAxis::Horizontal,
                                      stackProps != nullptr && stackProps->spacingInScreenspace,
                                      stackProps != nullptr ? stackProps->spacing : 0.0f);
  }
  return computeFramingTarget(input);
}

void computeZoomToBlockCamera(const Entity& camera, entities::SceneEntitiesService& entities, const Entity& block,
                              const EdgeInsets& paddings, const EdgeInsets& insets, bool withPageTitle) {
  // Must precede the writes below: the target is worked out from the zoom at which the stack gaps
  // are laid out now.
  const FramingTarget target = computeZoomToBlockTarget(camera, entities, block, paddings, insets, withPageTitle);
  auto& registry = entities.registry;
  const float zoom = static_cast<float>(target.zoom);
  // Tiny differences are left alone so that framing the same block again does not patch the Camera
  // for rounding noise. The position below is handled separately, even when the zoom is kept.
  if (std::isfinite(zoom) && zoom > 0.0f &&
      std::fabs(target.zoom - static_cast<double>(registry.get<Camera>(camera).zoomLevel)) >
          static_cast<double>(0.001f)) {
    registry.patch<Camera>(camera, [&](Camera& c) { c.zoomLevel = zoom; });
  }
  const float x = static_cast<float>(target.x);
  const float y = static_cast<float>(target.y);
  // Both coordinates are tested before either is written, so the camera cannot end up with only
  // one of them moved.
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  const auto designUnit = static_cast<std::uint32_t>(layout::LayoutUnit::DesignUnit);
  // Written in design units, the unit getViewportCenter looks for when it reads the left and top
  // pair.
  setPositionValue(registry, camera, PositionMember::Left, designUnit, x);
  setPositionValue(registry, camera, PositionMember::Top, designUnit, y);
}

}  // namespace qor::editor
