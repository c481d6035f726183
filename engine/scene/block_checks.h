// The checks of a block named from outside the engine: that it is a live
// design block and that it belongs to a scene.
#pragma once

#include <optional>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/result/result.h"

namespace qor::scene {

// "BLOCK.UNKNOWN" unless the entity is live in the scene registry, has a
// DesignBlockType and is not generated. Render blocks pass.
std::optional<Error> unknownBlockError(const entities::SceneEntitiesService& entities, ecs::Entity block);

// "BLOCK.NOT_ATTACHED_TO_SCENE" unless the block is a scene or belongs to
// one. Does not test validity: check unknownBlockError first.
std::optional<Error> notAttachedToSceneError(const entities::SceneEntitiesService& entities, ecs::Entity block);

}  // namespace qor::scene
