// Announcing that the scene (and its undo history) has been replaced, so
// that what only the old document used can go (SceneReplacedEvent).
#pragma once

#include <cstdint>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"

namespace qor::scene {

// Counts the replacement (SceneReplacements), then triggers
// SceneReplacedEvent on the immediate dispatcher, when the engine has one.
void announceSceneReplaced(core::ServiceRegistry& services, ecs::Entity scene);

// How often the scene has been replaced so far; 0 without a main registry.
std::uint64_t sceneReplacementCount(core::ServiceRegistry& services);

}  // namespace qor::scene
