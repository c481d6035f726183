// Whether edits round positions and sizes to whole pixels.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::snapping {

// True only when `disabled` is false and `sceneBlock` is a scene measured
// in pixels.
bool isPixelSnappingEnabled(const entities::SceneEntitiesService& scene, ecs::Entity sceneBlock, bool disabled);

}  // namespace qor::snapping
