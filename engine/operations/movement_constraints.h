// Movement constraints: how far a block may be moved or resized beyond its
// page, as a fraction of its own size. Values live on blocks, pages and the
// scene entity, and per block type on the scene entity; a value counts only
// when it is 0 or more, and -1 stands for no constraint.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/result/result.h"

namespace qor::editor {

// A block, or a block type by its type key ("//velmar.qor/graphic").
using MovementTarget = std::variant<ecs::Entity, std::string>;

// The overshoot that applies to `block`, first found of: its own value, its
// page's (a page other than the block), the scene's value for the block's
// type, the scene's own (unless the block or its page is the scene); -1
// when none applies. `page` and `scene` may be null.
float getEffectiveMovementConstraint(const entities::SceneEntitiesService& entities, ecs::Entity block,
                                     ecs::Entity page, ecs::Entity scene);

// The page a block belongs to: itself when it is a page, else the first
// page or page reference up its parents; null when there is none.
ecs::Entity findOwningPage(const entities::SceneEntitiesService& entities, ecs::Entity block);

// Sets the value of each target in order (an empty list: the scene's own).
// Fails with EDITOR.MOVEMENT_CONSTRAINT_NEGATIVE for a value below 0 before
// anything changes, with BLOCK.UNKNOWN for an unknown block and with
// EDITOR.NO_SCENE_AVAILABLE where a scene is needed and missing; targets
// before a failure keep their new value.
Result<void> setMovementConstraint(entities::SceneEntitiesService& entities, const std::vector<MovementTarget>& targets,
                                   float value);
// Removes the values of the targets in the same way; what is not there is
// no error.
Result<void> removeMovementConstraint(entities::SceneEntitiesService& entities,
                                      const std::vector<MovementTarget>& targets);
// The value in force for `block` (see getEffectiveMovementConstraint).
Result<float> getMovementConstraint(const entities::SceneEntitiesService& entities, ecs::Entity block);

}  // namespace qor::editor
