// The geometry of movement constraints: the constraint area of a page, the
// clamp of a box into it, the largest scale a box may take about an anchor
// and the move a block may make. Boxes are given by their minimum corner
// and size. Frames (the page's, the block's) are read through the view of
// the pass that laid them out.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::editor {

// Per axis: no limit on the scale.
inline constexpr float kUnlimitedScale = 3.4028235e38f;

// The box in the page's frame space clamped so that it reaches past the
// page's constraint area by at most the overshoot times its size (centred
// on an axis where it cannot fit). Unchanged when the page is null or has
// no frame, or no constraint applies.
glm::vec2 clampPositionToMovementConstraint(const entities::SceneEntitiesService& entities,
                                            const designblocks::LaidOutScene& laidOut, ecs::Entity block,
                                            ecs::Entity page, ecs::Entity scene, const glm::vec2& position,
                                            const glm::vec2& size);

// The largest scale per axis (at least 1) that keeps the box, scaled about
// `anchor` (fractions of its size), within the constraint of the page; with
// `uniform` the smaller for both. The box is in the page's frame space.
// Unlimited when the page is null or has no frame, or no constraint applies.
glm::vec2 getMovementConstraintScaleLimit(const entities::SceneEntitiesService& entities,
                                          const designblocks::LaidOutScene& laidOut, ecs::Entity block,
                                          ecs::Entity page, ecs::Entity scene, const glm::vec2& anchor,
                                          const glm::vec2& position, const glm::vec2& size, bool uniform);

// The requested scale reduced to the limit of the block's own page; the box
// is in the block's parent space.
glm::vec2 limitScaleToMovementConstraint(const entities::SceneEntitiesService& entities,
                                         const designblocks::LaidOutScene& laidOut, ecs::Entity block,
                                         const glm::vec2& anchor, const glm::vec2& position, const glm::vec2& size,
                                         bool uniform, const glm::vec2& requested);

// The part of a move (in the block's parent space) that keeps the block's
// box within its page's constraint; pages and blocks without a page move
// freely.
glm::vec2 limitMoveToMovementConstraint(const entities::SceneEntitiesService& entities,
                                        const designblocks::LaidOutScene& laidOut, ecs::Entity block,
                                        const glm::vec2& delta);

// From the space of the block's parent (its layout parent's frame) to the
// page's frame space; the identity when either lacks a world transform.
glm::mat4 parentToPageSpace(const entities::SceneEntitiesService& entities, ecs::Entity block, ecs::Entity page);

}  // namespace qor::editor
