// The checks of a block named from outside the engine: that it is a live
// design block and that it belongs to a scene.
#pragma once

#include <optional>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/result/result.h"

namespace qor::scene {

// Whether the entity is live in the scene registry, has a DesignBlockType
// and is not generated. Render blocks pass. Builds no error: the cheap test
// where the answer is all that is wanted.
bool isKnownBlock(const entities::SceneEntitiesService& entities, ecs::Entity block);

// "BLOCK.UNKNOWN" unless isKnownBlock.
std::optional<Error> unknownBlockError(const entities::SceneEntitiesService& entities, ecs::Entity block);

// "BLOCK.NOT_ATTACHED_TO_SCENE" unless the block is a scene or belongs to
// one. Does not test validity: check unknownBlockError first.
std::optional<Error> notAttachedToSceneError(const entities::SceneEntitiesService& entities, ecs::Entity block);

}  // namespace qor::scene
