/*
 * Sets and moves block positions and sizes, held as edges and dimensions with a unit each. Leaf
 * blocks are written directly, while groups and tracks pass a move down to their members, so
 * setting a group's position becomes a move by the difference. Percent edges need the extent of a
 * reference ancestor, which is read from the LaidOutScene passed along. Dead blocks and values
 * that are not finite are ignored without an error. Changes go through patch on the registry, and
 * movesWithinFloats can be asked beforehand whether a move would overflow.
 */
#include "engine/designblocks/actions/position_setters.h"

#include <cmath>
#include <optional>
#include <vector>
#include <utility>

#include "engine/designblocks/base/block_tree.h"
#include "engine/designblocks/base/world_transform.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/line_shape_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/scene/scene_components.h"
#include "engine/types/appearance.h"
#include "engine/utils/stack_room.h"

namespace qor::layout {

namespace {

bool isLive(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  return entities.registry.valid(block);
}

// Adds a default Position when there is none, so that the patch that follows has a component to
// work on.
Position& positionOf(ecs::Registry& registry, ecs::Entity block) {
  if (auto* position = registry.tryGet<Position>(block)) return *position;
  return registry.emplace<Position>(block);
}

Size& sizeOf(ecs::Registry& registry, ecs::Entity block) {
  if (auto* size = registry.tryGet<Size>(block)) return *size;
  return registry.emplace<Size>(block);
}

// Design units and Percent keep their unit and take the number as it is, so 0.5 on a Percent value
// means half. A value of another unit, such as Auto, becomes design units.
void assignLength(LayoutValue& target, float v) {
  if (target.unit == LayoutUnit::DesignUnit || target.unit == LayoutUnit::Percent) {
    target.value = v;
  } else {
    target = LayoutValue::designUnits(v);
  }
}

// The extent of the block's reference ancestor along one axis (0 without a
// frame), to turn a Percent edge into a length.
float referenceExtent(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                      ecs::Entity block, int axis) {
  const ecs::Entity reference = scene::findReferenceAncestor(entities, block);
  if (reference == ecs::nullEntity) return 0.0f;
  const auto* frame = laidOut.frame(reference);
  return frame == nullptr ? 0.0f : frame->dimensions[axis];
}

// The edge moved by `delta` (minus for the far edges). A Percent edge
// becomes design units and is never rounded. A move beyond the largest
// float gives nothing, so that positions stay ones a document keeps, and so
// does an edge of another unit, which no move shifts.
std::optional<LayoutValue> movedEdge(const LayoutValue& edge, float delta, bool round, float extent) {
  switch (edge.unit) {
    case LayoutUnit::DesignUnit: {
      const float moved = edge.value + delta;
      if (!std::isfinite(moved)) return std::nullopt;
      return LayoutValue::designUnits(round ? std::round(moved) : moved);
    }
    case LayoutUnit::Percent: {
      // Percent values are fractions of the extent: 0.25 of 400 moved by 10 gives 110 design
      // units.
      const float moved = edge.value * extent + delta;
      if (!std::isfinite(moved)) return std::nullopt;
      return LayoutValue::designUnits(moved);
    }
    default:
      return std::nullopt;
  }
}

// Moves one edge by `delta` (movedEdge); answers whether it moved.
bool moveEdge(LayoutValue& edge, float delta, bool round, float extent) {
  const auto moved = movedEdge(edge, delta, round, extent);
  if (!moved) return false;
  edge = *moved;
  return true;
}

// Whether the edge, when a move shifts it, stays within the floats.
bool edgeStaysFinite(const LayoutValue& edge, float delta, float extent) {
  // Needs its own test, because movedEdge also answers nothing for units that do not move, and
  // that is no overflow here.
  if (edge.unit != LayoutUnit::DesignUnit && edge.unit != LayoutUnit::Percent) return true;
  return movedEdge(edge, delta, false, extent).has_value();
}

// The height of a line is the thickness of its stroke, so a line set to height 4 gets a stroke 4
// wide. Blocks with another shape, or without a stroke, are left alone.
void syncLineStrokeWidth(ecs::Registry& registry, ecs::Entity block, float height) {
  const auto* shape = std::as_const(registry).tryGet<designblocks::DesignBlockShape>(block);
  if (shape == nullptr || !registry.valid(shape->value)) return;
  if (!registry.allOf<designblocks::LineShape>(shape->value)) return;
  if (!registry.allOf<types::Stroke>(block)) return;
  registry.patch<types::Stroke>(block, [&](types::Stroke& stroke) { stroke.width = height; });
}

// Sets the near edge (left or top) and drops the far one (right or bottom); axis is 0 for x and 1
// for y and has to match the edges passed in.
template <typename Edge>
void setEdge(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut, ecs::Entity block,
             float v, Edge near, Edge far, int axis) {
  if (!isLive(entities, block) || !std::isfinite(v)) return;
  auto& registry = entities.registry;
  // A group is placed by moving its members: with left at 100, setting 130 moves them by 30. A
  // group without Position takes the ordinary path below.
  if (registry.allOf<designblocks::Group>(block)) {
    if (const auto* position = std::as_const(registry).tryGet<Position>(block)) {
      glm::vec2 offset(0.0f);
      offset[axis] = v - (position->*near).value;
      moveBy(entities, laidOut, block, offset, false);
      // The group reads the position it was given at once; the next update
      // derives it from the moved members again.
      registry.patch<Position>(block, [&](Position& p) { (p.*near).value = v; });
      return;
    }
  }
  positionOf(registry, block);
  registry.patch<Position>(block, [&](Position& p) {
    assignLength(p.*near, v);
    // With the far edge undefined, the near edge alone places the block on this axis, and later
    // moves skip the far one.
    p.*far = LayoutValue::undefined();
  });
}

void setDimension(entities::SceneEntitiesService& entities, ecs::Entity block, float v, LayoutValue Size::*dimension) {
  if (!isLive(entities, block) || !std::isfinite(v)) return;
  auto& registry = entities.registry;
  sizeOf(registry, block);
  registry.patch<Size>(block, [&](Size& s) { assignLength(s.*dimension, v); });
}

void setMode(entities::SceneEntitiesService& entities, ecs::Entity block, LayoutUnit unit,
             LayoutValue Size::*dimension) {
  // The unit is checked because an enum parameter can hold a number that is none of its
  // enumerators.
  if (!isLive(entities, block) || !isValidLayoutUnit(unit)) return;
  auto& registry = entities.registry;
  sizeOf(registry, block);
  registry.patch<Size>(block, [&](Size& s) {
    // Auto replaces the whole value. For another unit the number stays unconverted, so 200 remains
    // 200 under the new unit.
    if (unit == LayoutUnit::Auto) {
      s.*dimension = LayoutValue::autoValue();
    } else {
      (s.*dimension).unit = unit;
    }
  });
}

}  // namespace

void setPositionX(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                  ecs::Entity block, float x) {
  setEdge(entities, laidOut, block, x, &Position::left, &Position::right, 0);
}

void setPositionY(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                  ecs::Entity block, float y) {
  setEdge(entities, laidOut, block, y, &Position::top, &Position::bottom, 1);
}

// For callers without a LaidOutScene at hand: one is built from the registry for this call.
void setPositionX(entities::SceneEntitiesService& entities, ecs::Entity block, float x) {
  setPositionX(entities, designblocks::LaidOutScene::duringPass(entities.registry), block, x);
}

void setPositionY(entities::SceneEntitiesService& entities, ecs::Entity block, float y) {
  setPositionY(entities, designblocks::LaidOutScene::duringPass(entities.registry), block, y);
}

void moveBy(entities::SceneEntitiesService& entities, ecs::Entity block, const glm::vec<2, float>& offset, bool round) {
  moveBy(entities, designblocks::LaidOutScene::duringPass(entities.registry), block, offset, round);
}

// Recurses through nested groups and tracks down to the leaves, which are the blocks whose
// Position changes.
void moveBy(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut, ecs::Entity block,
            const glm::vec<2, float>& offset, bool round) {
  if (!isLive(entities, block)) return;
  auto& registry = entities.registry;
  if (tree::isGroupOrTrack(registry, block)) {
    std::vector<ecs::Entity> members;
    tree::collectChildren(block, entities, false, false, members);
    for (const ecs::Entity member : members) {
      // Rounding is off for members whatever the caller asked, since rounding them one by one
      // would change the distances between them.
      utils::withStackRoom([&] { moveBy(entities, laidOut, member, offset, false); });
    }
    return;
  }
  moveLeafByEach(entities, laidOut, block, std::span<const glm::vec2>(&offset, 1), round);
}

void moveLeafByEach(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                    ecs::Entity block, std::span<const glm::vec2> offsets, bool round) {
  if (!isLive(entities, block)) return;
  auto& registry = entities.registry;
  positionOf(registry, block);
  // The edges are worked on in a copy, so the registry sees one change however many offsets there
  // are.
  Position moved = registry.get<Position>(block);
  // Read once, only for a Percent edge: the laid-out frames stay while the
  // block moves.
  std::optional<float> extents[2];
  const auto extent = [&](int axis) {
    if (!extents[axis]) extents[axis] = referenceExtent(entities, laidOut, block, axis);
    return *extents[axis];
  };
  const auto moveAlong = [&](LayoutValue& near, LayoutValue& far, float delta, int axis) {
    // The ancestor lookup is skipped unless one of the two edges is a Percent.
    const bool percent = near.unit == LayoutUnit::Percent || far.unit == LayoutUnit::Percent;
    const float along = percent ? extent(axis) : 0.0f;
    bool changed = moveEdge(near, delta, round, along);
    // The far edge is measured from the opposite side, so it shrinks as the near one grows: left
    // 10 and right 20 moved by 5 become 15 and 15. Using |= makes sure this call runs even when
    // the near edge has already moved.
    changed |= moveEdge(far, -delta, round, along);
    return changed;
  };
  bool changed = false;
  for (const glm::vec2& offset : offsets) {
    // An offset that is 0, NaN or infinite leaves its axis alone.
    if (offset.x != 0.0f && std::isfinite(offset.x)) changed |= moveAlong(moved.left, moved.right, offset.x, 0);
    if (offset.y != 0.0f && std::isfinite(offset.y)) changed |= moveAlong(moved.top, moved.bottom, offset.y, 1);
  }
  // Without a change there is no patch, and so no update for a block that stayed in place.
  if (!changed) return;
  registry.patch<Position>(block, [&](Position& p) {
    p.left = moved.left;
    p.top = moved.top;
    p.right = moved.right;
    p.bottom = moved.bottom;
  });
}

// The dry run for moveBy: it walks the same tree and writes nothing. Dead blocks and leaves
// without Position count as within, having no edge that could overflow.
bool movesWithinFloats(const entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut,
                       ecs::Entity block, const glm::vec<2, float>& offset) {
  if (!isLive(entities, block)) return true;
  const auto& registry = entities.registry;
  if (tree::isGroupOrTrack(registry, block)) {
    std::vector<ecs::Entity> members;
    tree::collectChildren(block, entities, false, false, members);
    bool within = true;
    for (const ecs::Entity member : members) {
      // One member that would overflow settles the answer for the whole group.
      if (!within) break;
      utils::withStackRoom([&] { within = movesWithinFloats(entities, laidOut, member, offset); });
    }
    return within;
  }
  const auto* position = std::as_const(registry).tryGet<Position>(block);
  if (position == nullptr) return true;
  // Skips the same offsets as moveLeafByEach, so a zero, NaN or infinite offset is not reported as
  // an overflow.
  if (offset.x != 0.0f && std::isfinite(offset.x)) {
    const float extent = referenceExtent(entities, laidOut, block, 0);
    if (!edgeStaysFinite(position->left, offset.x, extent) || !edgeStaysFinite(position->right, -offset.x, extent)) {
      return false;
    }
  }
  if (offset.y != 0.0f && std::isfinite(offset.y)) {
    const float extent = referenceExtent(entities, laidOut, block, 1);
    if (!edgeStaysFinite(position->top, offset.y, extent) || !edgeStaysFinite(position->bottom, -offset.y, extent)) {
      return false;
    }
  }
  return true;
}

void setWidth(entities::SceneEntitiesService& entities, ecs::Entity block, float width) {
  setDimension(entities, block, width, &Size::width);
}

void setHeight(entities::SceneEntitiesService& entities, ecs::Entity block, float height) {
  // Repeated from setDimension, which returns without telling, because the stroke sync below must
  // not run for a dead block or take a height that is not finite.
  if (!isLive(entities, block) || !std::isfinite(height)) return;
  setDimension(entities, block, height, &Size::height);
  syncLineStrokeWidth(entities.registry, block, height);
}

void setWidthMode(entities::SceneEntitiesService& entities, ecs::Entity block, LayoutUnit unit) {
  setMode(entities, block, unit, &Size::width);
}

// Changes the height's unit and leaves a line's stroke width alone, unlike setHeight.
void setHeightMode(entities::SceneEntitiesService& entities, ecs::Entity block, LayoutUnit unit) {
  setMode(entities, block, unit, &Size::height);
}

}  // namespace qor::layout
