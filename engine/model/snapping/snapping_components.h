// Snapping tags: plain tags until the snapping area is built.
#pragma once

#include "engine/ecs/entity.h"

namespace qor::snapping {

struct FinishSnappingTag {};
// The block offers no snap points to other blocks.
struct DoNotSnapToTag {};
struct PositionSnappingTag {};
// On a guide gizmo: the entity whose snapping the gizmo shows.
struct SnappingGizmoSource {
  ecs::Entity source = ecs::nullEntity;
};

}  // namespace qor::snapping
