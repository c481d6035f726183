// Scene graph components named by the main module's reflection records.
// Owed by the scene area: transforms and the scene hierarchy are built
// there; until then these are the plain records.
#pragma once

#include <glm/vec3.hpp>

#include "engine/ecs/entity.h"

namespace qor::scene {

struct EulerRotation {
  glm::vec<3, float> value{0.0f, 0.0f, 0.0f};
  bool operator==(const EulerRotation&) const = default;
};

struct Scale {
  glm::vec<3, float> value{1.0f, 1.0f, 1.0f};
  bool operator==(const Scale&) const = default;
};

struct Parent {
  ecs::Entity value = ecs::nullEntity;
  bool operator==(const Parent&) const = default;
};

}  // namespace qor::scene
