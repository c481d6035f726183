// The block tree and its transforms, as components of the scene registry.
//
// A block is in its parent's Children exactly when it carries that Parent.
// Children is the stacking order: index 0 is drawn first. Every block of a
// scene names its scene in SceneRef (the scene names itself).
#pragma once

#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/ecs/entity.h"
#include "engine/ecs/storage.h"

namespace qor::scene {

struct Parent {
  ecs::Entity value = ecs::nullEntity;
  bool operator==(const Parent&) const = default;
};

// A block's children in stacking order, first at the bottom.
struct Children {
  std::vector<ecs::Entity> value;
  bool operator==(const Children&) const = default;
};

// The scene a block belongs to; a scene references itself.
struct SceneRef {
  ecs::Entity value = ecs::nullEntity;
  bool operator==(const SceneRef&) const = default;
};

// Marks the scene the engine shows; the newest one counts.
struct RootSceneTag {};
// Marks scene blocks.
struct SceneTag {};

// Rotation in radians about x, y and z; blocks turn about z only.
struct EulerRotation {
  glm::vec<3, float> value{0.0f, 0.0f, 0.0f};
  bool operator==(const EulerRotation&) const = default;
};

struct Scale {
  glm::vec<3, float> value{1.0f, 1.0f, 1.0f};
  bool operator==(const Scale&) const = default;
};

// Column-major 4x4 matrices; a point maps as M * (x, y, z, 1). LocalToParent
// maps a block's local coordinates into those of its reference ancestor (its
// nearest ancestor that is neither a group nor a track).
struct LocalToParent {
  glm::mat4 value{1.0f};
  bool operator==(const LocalToParent&) const = default;
};

struct LocalToWorld {
  glm::mat4 value{1.0f};
  bool operator==(const LocalToWorld&) const = default;
};

}  // namespace qor::scene

// The storages of these components are compiled once, in
// engine/model/component_storages.cpp; the units that use them call that code.
extern template class qor::ecs::Storage<qor::scene::Parent>;
extern template class qor::ecs::Storage<qor::scene::Children>;
extern template class qor::ecs::Storage<qor::scene::SceneRef>;
extern template class qor::ecs::Storage<qor::scene::LocalToWorld>;
extern template class qor::ecs::Storage<qor::scene::EulerRotation>;
extern template class qor::ecs::Storage<qor::scene::Scale>;
extern template class qor::ecs::Storage<qor::scene::RootSceneTag>;
extern template class qor::ecs::Storage<qor::scene::LocalToParent>;
extern template class qor::ecs::Storage<qor::scene::SceneTag>;
