#include "engine/operations/block_position.h"

#include <cmath>
#include <utility>

#include <glm/vec2.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/actions/position_setters.h"
#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/base/stored_value_bounds.h"
#include "engine/designblocks/base/synced_properties.h"
#include "engine/entities/entities_service.h"
#include "engine/entities/scene_passes.h"
#include "engine/model/designblocks/block_flags.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/page_components.h"
#include "engine/operations/block_checks.h"

namespace qor::operations {

namespace {

using designblocks::DesignBlockUtils::markSyncedPropertyDirty;
using entities::SceneEntitiesService;

bool isRelativelyPlaced(const ecs::Registry& registry, ecs::Entity block) {
  const auto* position = registry.tryGet<layout::Position>(block);
  return position != nullptr && position->type == layout::PositionType::Relative;
}

// Writes the edge of the axis; a group moves its members, by the frames of
// the pass that `laidOut` views.
void writePosition(SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut, ecs::Entity block,
                   Axis axis, float value) {
  if (axis == Axis::X) {
    layout::setPositionX(entities, laidOut, block, value);
  } else {
    layout::setPositionY(entities, laidOut, block, value);
  }
}

// Writes the edge of a block that is no group, which reads nothing laid out.
void writePosition(SceneEntitiesService& entities, ecs::Entity block, Axis axis, float value) {
  if (axis == Axis::X) {
    layout::setPositionX(entities, block, value);
  } else {
    layout::setPositionY(entities, block, value);
  }
}

// Writes the unit of one position edge (Undefined: the edge becomes
// undefined; no unit: nothing). Adds a default Position when missing and
// raises its update signal in every case.
void writePositionUnit(ecs::Registry& registry, ecs::Entity block, Axis axis, std::optional<layout::LayoutUnit> unit) {
  registry.getOrEmplace<layout::Position>(block);
  registry.patch<layout::Position>(block, [&](layout::Position& position) {
    if (!unit) return;
    layout::LayoutValue& edge = axis == Axis::X ? position.left : position.top;
    if (*unit == layout::LayoutUnit::Undefined) {
      edge = layout::LayoutValue::undefined();
    } else {
      edge.unit = *unit;
    }
  });
}

// The checks that both position edits make after the block check: not a
// render block, not placed by its parent.
std::optional<Error> checkPlaceable(const SceneEntitiesService& entities, ecs::Entity block) {
  if (auto error = refuseRenderBlock(entities.registry, block, ErrorId::BLOCK_TYPE_NO_POSITION)) return error;
  if (isRelativelyPlaced(entities.registry, block)) return Error(ErrorId::BLOCK_POSITION_PARENT_CONTROLLED);
  return std::nullopt;
}

// A group's move that would take an edge of one of its members beyond the
// largest float is refused: that member would stay behind, out of place.
std::optional<Error> refuseMoveBeyondFloats(const SceneEntitiesService& entities,
                                            const designblocks::LaidOutScene& laidOut, ecs::Entity group, Axis axis,
                                            float value) {
  const auto* position = entities.registry.tryGet<layout::Position>(group);
  if (position == nullptr) return std::nullopt;
  glm::vec2 offset(0.0f);
  const int index = axis == Axis::X ? 0 : 1;
  offset[index] = value - (axis == Axis::X ? position->left : position->top).value;
  if (std::isfinite(offset[index]) && layout::movesWithinFloats(entities, laidOut, group, offset)) return std::nullopt;
  return designblocks::storedValueOutOfRange(axis == Axis::X ? "position/x" : "position/y", value,
                                             "one that keeps every member of the group within the float range");
}

}  // namespace

Result<void> setPosition(core::ServiceRegistry& services, ecs::Entity block, Axis axis, float value) {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (!std::isfinite(value)) return notFiniteError(value);
  if (auto error = checkPlaceable(entities, block)) return std::move(*error);
  if (registry.allOf<designblocks::TransformLockedTag>(block)) return Error(ErrorId::BLOCK_POSITION_LOCKED);
  if (auto error = checkScope(services, block, "layer/move")) return std::move(*error);

  // A group moves its members by the difference to its current position,
  // which the systems must have brought up to date.
  if (registry.allOf<designblocks::Group>(block)) {
    QOR_TRY(const entities::UpToDate fresh, entities::bringSceneUpToDate(services, true));
    const designblocks::LaidOutScene laidOut(fresh, registry);
    if (auto error = refuseMoveBeyondFloats(entities, laidOut, block, axis, value)) return std::move(*error);
    writePosition(entities, laidOut, block, axis, value);
  } else {
    writePosition(entities, block, axis, value);
  }
  if (registry.allOf<designblocks::NeedsFreeLayoutAutoPositionTag>(block)) {
    registry.remove<designblocks::NeedsFreeLayoutAutoPositionTag>(block);
  }
  if (registry.allOf<designblocks::SyncedProperties>(block)) {
    // A synced group moves its members by the frames of the replaying pass.
    const auto replay = [axis, value](core::ServiceRegistry& target, const designblocks::LaidOutScene& laidOut,
                                      ecs::Entity other) {
      writePosition(target.get<SceneEntitiesService>(), laidOut, other, axis, value);
    };
    markSyncedPropertyDirty(entities, block, axis == Axis::X ? "position/x" : "position/y",
                            designblocks::DesignBlockUtils::applyInPass(replay));
  }
  return {};
}

Result<void> setPositionMode(core::ServiceRegistry& services, ecs::Entity block, Axis axis,
                             std::optional<layout::LayoutUnit> unit) {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (auto error = checkPlaceable(entities, block)) return std::move(*error);
  const bool locked = registry.allOf<designblocks::TransformLockedTag>(block);
  const bool groupNotAbsolute = unit != layout::LayoutUnit::DesignUnit && registry.allOf<designblocks::Group>(block);
  // The two axes test lock and group mode in opposite orders.
  if (axis == Axis::X) {
    if (locked) return Error(ErrorId::BLOCK_POSITION_LOCKED);
    if (groupNotAbsolute) return Error(ErrorId::BLOCK_GROUP_ABSOLUTE_ONLY);
  } else {
    if (groupNotAbsolute) return Error(ErrorId::BLOCK_GROUP_ABSOLUTE_ONLY);
    if (locked) return Error(ErrorId::BLOCK_POSITION_LOCKED);
  }
  if (auto error = checkScope(services, block, "layer/move")) return std::move(*error);

  writePositionUnit(registry, block, axis, unit);
  if (registry.allOf<designblocks::SyncedProperties>(block)) {
    markSyncedPropertyDirty(entities, block, axis == Axis::X ? "position/x/mode" : "position/y/mode",
                            [axis, unit](core::ServiceRegistry& target, ecs::Entity other) {
                              auto& otherRegistry = target.get<SceneEntitiesService>().registry;
                              if (otherRegistry.valid(other)) writePositionUnit(otherRegistry, other, axis, unit);
                            });
  }
  return {};
}

Result<layout::Position> getPosition(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<SceneEntitiesService>();
  if (auto error = scene::unknownBlockError(entities, block)) return std::move(*error);
  if (auto error = refuseRenderBlock(entities.registry, block, ErrorId::BLOCK_TYPE_NO_POSITION)) {
    return std::move(*error);
  }
  const auto* position = entities.registry.tryGet<layout::Position>(block);
  if (position == nullptr) return Error(ErrorId::BLOCK_NO_POSITION);
  return *position;
}

}  // namespace qor::operations
