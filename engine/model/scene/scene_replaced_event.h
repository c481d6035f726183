// Raised, immediately, when a scene load or a new scene has replaced the
// scene of the engine, and with it the undo history: nothing of the old
// document can come back.
#pragma once

#include "engine/ecs/entity.h"

namespace qor::scene {

struct SceneReplacedEvent {
  // The new root scene.
  ecs::Entity scene = ecs::nullEntity;
};

}  // namespace qor::scene
