// Turning and mirroring blocks between frames. These write EulerRotation
// and Scale and move blocks only through moveBy; frames and transforms
// follow on the next update. A rotation is stored as the z angle reduced to
// one turn (fmod with 2 pi); a flip is a negative Scale x or y.
#pragma once

#include <glm/vec4.hpp>

#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::layout {

// The frames are those of the pass that `laidOut` views; without the view,
// as the pass in progress has laid them out so far (the systems' call).
//
// Turns the block about the centre of its frame to the absolute angle.
void setRotation(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut, ecs::Entity block,
                 float angle);
void setRotation(entities::SceneEntitiesService& entities, ecs::Entity block, float angle);
// Turns the block to the absolute angle about a pivot in world coordinates
// (x and y used); a group or track turns its contents, a multi-selection
// each selected block.
void rotateAroundPoint(entities::SceneEntitiesService& entities, ecs::Entity block, float angle,
                       const glm::vec4& pivot);
// Mirrors the block about the centre of its frame and asks for an undo step
// ("action.block.flipX" or "action.block.flipY"). Exactly one flag is
// expected; both, or neither, change nothing.
void setFlip(entities::SceneEntitiesService& entities, const designblocks::LaidOutScene& laidOut, ecs::Entity block,
             bool horizontal, bool vertical);
void setFlip(entities::SceneEntitiesService& entities, ecs::Entity block, bool horizontal, bool vertical);
// Mirrors one block about a pivot in world coordinates.
void flipAroundPoint(entities::SceneEntitiesService& entities, ecs::Entity block, bool horizontal, bool vertical,
                     const glm::vec4& pivot);
// Whether a rotation or flip that a synced block replays onto `block` (in
// the pass that syncs properties) applies: not to blocks that could not take
// it themselves (render blocks, transform-locked or never laid out ones).
bool canTakeSyncedTransform(const ecs::Registry& registry, ecs::Entity block);
// Converts the flip flags of a block from an old document: the block keeps
// covering the same area.
void applyLegacyFlip(entities::SceneEntitiesService& entities, ecs::Entity block, bool horizontal, bool vertical);

}  // namespace qor::layout
