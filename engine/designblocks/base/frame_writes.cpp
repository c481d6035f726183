/*
 * Writes single Size and Position members of a block, and fits a block's frame to its children.
 * initializeGroupFrame makes its checks before it writes anything, then gives the children and the
 * group the frames and transforms that compensateChildTransforms reads. That function measures the
 * children in the block's own space and stores the result through setPositionValue and
 * setSizeValue, which leave a member alone when it already holds the value. The DesignBlockFrame
 * and the Position and Size are written from the same bounds, so they agree.
 */
#include "engine/designblocks/base/frame_writes.h"

#include <array>
#include <cmath>
#include <utility>

#include "engine/designblocks/base/block_geometry.h"
#include "engine/designblocks/base/design_block_utils.h"
#include "engine/designblocks/base/transform_math.h"
#include "engine/designblocks/base/world_transform.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/layout_components.h"

namespace qor::editor {

namespace {

// The number counts only for design units and percent. A stored Undefined with 0 equals a written
// Undefined with 5, so no update is raised for it.
bool sameValue(const layout::LayoutValue& stored, std::uint32_t unit, float value) {
  if (static_cast<std::uint32_t>(stored.unit) != unit) return false;
  const bool numeric = unit == static_cast<std::uint32_t>(layout::LayoutUnit::DesignUnit) ||
                       unit == static_cast<std::uint32_t>(layout::LayoutUnit::Percent);
  return !numeric || stored.value == value;
}

// A unit outside the enumeration is written as Undefined.
layout::LayoutValue makeValue(std::uint32_t unit, float value) {
  const auto u = static_cast<layout::LayoutUnit>(unit);
  return layout::LayoutValue{layout::isValidLayoutUnit(u) ? u : layout::LayoutUnit::Undefined, value};
}

}  // namespace

void setSizeValue(ecs::Registry& registry, designblocks::Entity block, SizeMember member, std::uint32_t unit,
                  float value) {
  // Added before the comparison because get below needs the component; a block without a Size
  // gains one even if the value then matches.
  registry.getOrEmplace<layout::Size>(block);
  const auto& size = std::as_const(registry).get<layout::Size>(block);
  const layout::LayoutValue& stored = member == SizeMember::Width ? size.width : size.height;
  if (sameValue(stored, unit, value)) return;
  registry.patch<layout::Size>(block, [&](layout::Size& s) {
    (member == SizeMember::Width ? s.width : s.height) = makeValue(unit, value);
  });
}

const layout::Position& setPositionValue(ecs::Registry& registry, designblocks::Entity block,
                                         PositionMember member, std::uint32_t unit, float value) {
  registry.getOrEmplace<layout::Position>(block);
  // One selector serves both the comparison and the write, so they cannot pick different edges.
  auto edge = [member](layout::Position& p) -> layout::LayoutValue& {
    switch (member) {
      case PositionMember::Left:
        return p.left;
      case PositionMember::Top:
        return p.top;
      case PositionMember::Right:
        return p.right;
      case PositionMember::Bottom:
        return p.bottom;
    }
    // Reached only by a value that is none of the four enumerators.
    return p.left;
  };
  if (!sameValue(edge(registry.get<layout::Position>(block)), unit, value)) {
    registry.patch<layout::Position>(block, [&](layout::Position& p) { edge(p) = makeValue(unit, value); });
  }
  return registry.get<layout::Position>(block);
}

// The block needs a LocalToParent, and each child a DesignBlockFrame and a LocalToParent, as they
// are read with get and not tested. Both transforms are taken to lead into the same space, so the
// inverse of one times the other maps a child into the block.
void compensateChildTransforms(designblocks::Entity block, entities::SceneEntitiesService& entities) {
  auto& reg = entities.registry;
  // A copy, so the origin below is still computed with the transform from before the writes.
  const glm::mat4 parentTransform = reg.get<scene::LocalToParent>(block).value;
  const glm::mat4 inverse = types::invertTransform(parentTransform);
  const std::vector<designblocks::Entity> children =
      designblocks::DesignBlockUtils::getChildren(block, entities, false, true);

  // Inverted infinite bounds let the first corner replace both; without children they stay
  // infinite and are caught after the loop.
  glm::vec2 min(std::numeric_limits<float>::infinity());
  glm::vec2 max(-std::numeric_limits<float>::infinity());
  for (const designblocks::Entity child : children) {
    const auto& frame = std::as_const(reg).get<designblocks::DesignBlockFrame>(child);
    const glm::mat4 toBlock = inverse * reg.get<scene::LocalToParent>(child).value;
    const float w = frame.dimensions.x;
    const float h = frame.dimensions.y;
    // All four corners are needed once a child is rotated: a 10 x 20 child turned by 90 degrees
    // about its origin spans -20 to 0 in x and 0 to 10 in y.
    for (const glm::vec2 corner : {glm::vec2(0.0f, 0.0f), glm::vec2(w, 0.0f), glm::vec2(w, h), glm::vec2(0.0f, h)}) {
      const glm::vec4 mapped = toBlock * glm::vec4(corner, 0.0f, 1.0f);
      min = glm::min(min, glm::vec2(mapped));
      max = glm::max(max, glm::vec2(mapped));
    }
  }
  if (!std::isfinite(min.x) || !std::isfinite(min.y) || !std::isfinite(max.x) || !std::isfinite(max.y)) {
    min = glm::vec2(0.0f);
    max = glm::vec2(0.0f);
  }
  // The position is stored in the parent's space, so the corner goes back through the block's
  // transform: with a block moved by (100, 50), a minimum of (-5, 10) gives (95, 60).
  const glm::vec4 origin = parentTransform * glm::vec4(min, 0.0f, 1.0f);
  const auto designUnit = static_cast<std::uint32_t>(layout::LayoutUnit::DesignUnit);
  setPositionValue(reg, block, PositionMember::Left, designUnit, origin.x);
  setPositionValue(reg, block, PositionMember::Top, designUnit, origin.y);
  setSizeValue(reg, block, SizeMember::Width, designUnit, max.x - min.x);
  setSizeValue(reg, block, SizeMember::Height, designUnit, max.y - min.y);
  reg.emplaceOrReplace<designblocks::DesignBlockFrame>(
      block, designblocks::DesignBlockFrame{{origin.x, origin.y, 0.0f}, {max.x - min.x, max.y - min.y, 0.0f}});
  // Comes after the writes so that the transforms are updated from the new position and size.
  scene::updateLocalToWorld(block, entities);
}

}  // namespace qor::editor

namespace qor::designblocks::DesignBlockUtils {

bool initializeGroupFrame(Entity group, SceneEntitiesService& entities) {
  auto& reg = entities.registry;
  const std::vector<Entity> children = getChildren(group, entities, false, true);
  bool needsFrames = false;
  for (const Entity child : children) {
    // A child that already has both is accepted whatever units its layout uses.
    if (reg.allOf<DesignBlockFrame, scene::LocalToParent>(child)) continue;
    const auto* position = std::as_const(reg).tryGet<layout::Position>(child);
    const auto* size = std::as_const(reg).tryGet<layout::Size>(child);
    if (position == nullptr || size == nullptr || position->left.unit != layout::LayoutUnit::DesignUnit ||
        position->top.unit != layout::LayoutUnit::DesignUnit || size->width.unit != layout::LayoutUnit::DesignUnit ||
        size->height.unit != layout::LayoutUnit::DesignUnit) {
      return false;
    }
    needsFrames = true;
  }

  Entity ancestor = ecs::nullEntity;
  Entity current = group;
  // The step limit ends the walk even if the parent links form a loop. Groups and tracks are
  // passed over; the first other block is the reference.
  for (std::size_t steps = reg.alive() + 1; steps > 0; --steps) {
    const auto* parent = std::as_const(reg).tryGet<scene::Parent>(current);
    if (parent == nullptr) break;
    current = parent->value;
    if (!reg.anyOf<Group, Track>(current)) {
      ancestor = current;
      break;
    }
  }
  if (ancestor != ecs::nullEntity) {
    // Without any such ancestor the group is accepted only if no child still needs a frame or
    // transform.
    if (!reg.allOf<scene::LocalToWorld>(ancestor)) return false;
  } else if (needsFrames) {
    return false;
  }

  for (const Entity child : children) {
    // A child may have a frame and lack only the transform; its frame is then kept.
    if (!reg.allOf<DesignBlockFrame>(child)) {
      const auto& position = std::as_const(reg).get<layout::Position>(child);
      const auto& size = std::as_const(reg).get<layout::Size>(child);
      reg.emplaceOrReplace<DesignBlockFrame>(
          child, DesignBlockFrame{{position.left.value, position.top.value, 0.0f},
                                  {size.width.value, size.height.value, 0.0f}});
    }
    if (!reg.allOf<scene::LocalToParent>(child)) scene::updateLocalToWorld(child, entities);
  }
  // An empty frame and a first transform for the group must exist before the fit, which reads the
  // group's LocalToParent.
  reg.emplaceOrReplace<DesignBlockFrame>(group, DesignBlockFrame{});
  scene::updateLocalToWorld(group, entities);
  editor::compensateChildTransforms(group, entities);
  return true;
}

}  // namespace qor::designblocks::DesignBlockUtils
