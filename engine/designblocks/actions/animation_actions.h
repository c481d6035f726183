// Block actions that attach in, loop and out animations to a block and set
// durations, keeping the animations inside the durations of their blocks.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::designblocks::DesignBlockActions {

// Put `animation` in the block's in, loop or out place. The block that was
// there is disconnected from the block and, with `destroyReplaced`,
// destroyed when no live block uses it any more; giving a place the
// animation it already holds never destroys it.
void setInAnimation(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity animation,
                    bool destroyReplaced);
void setLoopAnimation(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity animation,
                      bool destroyReplaced);
void setOutAnimation(entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity animation,
                     bool destroyReplaced);

// Sets the block's Duration. A negative or NaN duration changes nothing;
// +infinity makes the block endless. For an animation block, clamps it to the blocks that use it and
// shortens the partner in or out animation; for a block with animations,
// shrinks its in and out animations to fit together and its loop animation
// to the block.
void setDuration(entities::SceneEntitiesService& entities, ecs::Entity block, double duration);

}  // namespace qor::designblocks::DesignBlockActions
