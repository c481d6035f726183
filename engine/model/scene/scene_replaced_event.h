// Raised, immediately, when a scene load or a new scene has replaced the
// scene of the engine, and with it the undo history: nothing of the old
// document can come back.
#pragma once

#include <cstdint>

#include "engine/ecs/entity.h"

namespace qor::scene {

struct SceneReplacedEvent {
  // The new root scene.
  ecs::Entity scene = ecs::nullEntity;
};

// In the main registry's context: how often the scene has been replaced, so
// that work begun for one scene (an export that waits for its pictures) can
// tell in a later update that the scene it began for is gone, even where a
// block of the new one has the same id.
struct SceneReplacements {
  std::uint64_t count = 0;
};

}  // namespace qor::scene
