// Snapping tags: the records the snapping and transform editing systems read.
#pragma once

#include <glm/vec2.hpp>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"

namespace qor::snapping {

struct FinishSnappingTag {};
// The block offers no snap points to other blocks.
struct DoNotSnapToTag {};
struct PositionSnappingTag {};
// On a guide gizmo: the entity whose snapping the gizmo shows.
struct SnappingGizmoSource {
  ecs::Entity source = ecs::nullEntity;
};

// On a block: the rotation snapping threshold (radians) in place of the
// setting, for the rotation in progress.
struct RotationSnappingThreshold {
  float value = 0.0f;
};
// On a dragged handle: the line (screen space) its position is held to.
struct HandleMovementAxis {
  glm::vec2 origin{0.0f, 0.0f};
  glm::vec2 direction{1.0f, 0.0f};
};

}  // namespace qor::snapping

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::snapping::FinishSnappingTag>;
extern template class qor::ecs::Storage<qor::snapping::PositionSnappingTag>;
