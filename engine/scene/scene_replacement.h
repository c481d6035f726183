// Announcing that the scene (and its undo history) has been replaced, so
// that what only the old document used can go (SceneReplacedEvent).
#pragma once

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::scene {

// Triggers SceneReplacedEvent on the immediate dispatcher, when the engine
// has one.
void announceSceneReplaced(core::ServiceRegistry& services, ecs::Entity scene);

}  // namespace qor::scene
