// One block's transforms from its frame origin, rotation and scale:
// LocalToParent = T(origin) * Rz * Ry * Rx * S, and LocalToWorld composed
// with the world transform of the block's reference ancestor (its nearest
// ancestor that is neither a group nor a track). Neither call recurses; the
// callers walk parents before children.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/designblocks/base/ancestor_fold.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_service.h"

namespace qor::scene {

// The nearest ancestor that is neither a group nor a track, or the null
// entity when the chain of parents runs out first.
ecs::Entity findReferenceAncestor(const entities::SceneEntitiesService& entities, ecs::Entity block);
ecs::Entity findReferenceAncestor(const ecs::Registry& registry, ecs::Entity block);
// The same through a fold that keeps each block's answer for its walk, so
// that asking it of every block of a chain of groups costs the chain once.
ecs::Entity findReferenceAncestor(const ecs::Registry& registry, ecs::Entity block,
                                  designblocks::AncestorFold<ecs::Entity>& fold);

// T(origin) * Rz * Ry * Rx * S: a block's LocalToParent.
glm::mat4 localTransform(const glm::vec3& origin, const glm::vec3& angles, const glm::vec3& scale);

// Writes LocalToParent and LocalToWorld; a block without a frame is left as
// it is.
void updateLocalToWorld(ecs::Entity entity, entities::SceneEntitiesService& entities);
// The same with the block's reference ancestor known (what
// findReferenceAncestor answers), for walks that carry it down the tree.
void updateLocalToWorld(ecs::Entity entity, entities::SceneEntitiesService& entities, ecs::Entity reference);

// The reference ancestor of the children of `block`, whose own reference
// ancestor is `reference`: the block itself, or for a group or track its
// reference ancestor.
ecs::Entity referenceBelow(const ecs::Registry& registry, ecs::Entity block, ecs::Entity reference);

// The same for the animated copies, from the animated frame, rotation and
// scale where an animation supplies them.
void updateAnimatedLocalToWorld(ecs::Entity entity, entities::SceneEntitiesService& entities);

}  // namespace qor::scene
