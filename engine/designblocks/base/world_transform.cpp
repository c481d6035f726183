#include "engine/designblocks/base/world_transform.h"

#include <cmath>

#include <glm/mat4x4.hpp>
#include <utility>

#include "engine/designblocks/base/transform_math.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/layout/animated_components.h"
#include "engine/model/scene/scene_components.h"

namespace qor::scene {

namespace {

using designblocks::DesignBlockFrame;
using designblocks::Group;
using designblocks::Track;

// T(x, y, z) * Rz(g) * Ry(b) * Rx(a) * S(sx, sy, sz), written out.
glm::mat4 localMatrix(const glm::vec3& origin, const glm::vec3& angles, const glm::vec3& scale) {
  const float ca = std::cos(angles.x), sa = std::sin(angles.x);
  const float cb = std::cos(angles.y), sb = std::sin(angles.y);
  const float cg = std::cos(angles.z), sg = std::sin(angles.z);
  glm::mat4 m(1.0f);
  m[0] = scale.x * glm::vec4(cb * cg, cb * sg, -sb, 0.0f);
  m[1] = scale.y * glm::vec4(sa * sb * cg - ca * sg, sa * sb * sg + ca * cg, sa * cb, 0.0f);
  m[2] = scale.z * glm::vec4(ca * sb * cg + sa * sg, ca * sb * sg - sa * cg, ca * cb, 0.0f);
  m[3] = glm::vec4(origin, 1.0f);
  return m;
}

glm::mat4 translation(const glm::vec3& origin) {
  glm::mat4 m(1.0f);
  m[3] = glm::vec4(origin, 1.0f);
  return m;
}

glm::mat4 scaling(const glm::vec3& factors) {
  glm::mat4 m(1.0f);
  m[0][0] = factors.x;
  m[1][1] = factors.y;
  m[2][2] = factors.z;
  return m;
}

}  // namespace

glm::mat4 localTransform(const glm::vec3& origin, const glm::vec3& angles, const glm::vec3& scale) {
  return localMatrix(origin, angles, scale);
}

ecs::Entity findReferenceAncestor(const entities::SceneEntitiesService& entities, ecs::Entity block) {
  return findReferenceAncestor(entities.registry, block);
}

ecs::Entity findReferenceAncestor(const ecs::Registry& registry, ecs::Entity block) {
  const auto* parent = std::as_const(registry).tryGet<Parent>(block);
  // Bounded by the number of entities, so that a cycle cannot hang the walk.
  std::size_t steps = registry.alive() + 1;
  while (parent != nullptr && parent->value != ecs::nullEntity && steps-- > 0) {
    const ecs::Entity candidate = parent->value;
    if (!registry.valid(candidate)) return ecs::nullEntity;
    if (!registry.anyOf<Group, Track>(candidate)) return candidate;
    parent = registry.tryGet<Parent>(candidate);
  }
  return ecs::nullEntity;
}

ecs::Entity findReferenceAncestor(const ecs::Registry& registry, ecs::Entity block,
                                  designblocks::AncestorFold<ecs::Entity>& fold) {
  return fold.of(
      registry, block, [](ecs::Entity, bool) { return ecs::nullEntity; },
      [&registry](ecs::Entity above, ecs::Entity parent) { return referenceBelow(registry, parent, above); });
}

ecs::Entity referenceBelow(const ecs::Registry& registry, ecs::Entity block, ecs::Entity reference) {
  return registry.anyOf<Group, Track>(block) ? reference : block;
}

void updateLocalToWorld(ecs::Entity entity, entities::SceneEntitiesService& entities) {
  if (!entities.registry.allOf<DesignBlockFrame>(entity)) return;
  updateLocalToWorld(entity, entities, findReferenceAncestor(entities, entity));
}

void updateLocalToWorld(ecs::Entity entity, entities::SceneEntitiesService& entities, ecs::Entity reference) {
  auto& registry = entities.registry;
  const auto* frame = std::as_const(registry).tryGet<DesignBlockFrame>(entity);
  if (frame == nullptr) return;
  const auto* rotation = std::as_const(registry).tryGet<EulerRotation>(entity);
  const auto* scale = std::as_const(registry).tryGet<Scale>(entity);
  const glm::mat4 local = localMatrix(frame->origin, rotation ? rotation->value : glm::vec3(0.0f),
                                      scale ? scale->value : glm::vec3(1.0f));
  glm::mat4 world = local;
  if (reference != ecs::nullEntity) {
    // A reference ancestor without a world transform counts as the identity.
    if (const auto* parentWorld = std::as_const(registry).tryGet<LocalToWorld>(reference)) world = parentWorld->value * local;
  }
  registry.emplaceOrReplace<LocalToParent>(entity, LocalToParent{local});
  registry.emplaceOrReplace<LocalToWorld>(entity, LocalToWorld{world});
}

void updateAnimatedLocalToWorld(ecs::Entity entity, entities::SceneEntitiesService& entities) {
  using animation::Animated;
  auto& registry = entities.registry;
  const auto* frame = std::as_const(registry).tryGet<DesignBlockFrame>(entity);
  if (frame == nullptr) return;
  const auto* animatedFrame = std::as_const(registry).tryGet<Animated<DesignBlockFrame>>(entity);
  const glm::vec3 origin = animatedFrame ? animatedFrame->origin : frame->origin;

  glm::mat4 p(1.0f);
  if (const auto* scale = std::as_const(registry).tryGet<Scale>(entity)) {
    const auto* animatedScale = std::as_const(registry).tryGet<Animated<Scale>>(entity);
    p = scaling(animatedScale ? animatedScale->value : scale->value);
  }
  const auto* rotation = std::as_const(registry).tryGet<EulerRotation>(entity);
  const auto* animatedRotation = std::as_const(registry).tryGet<Animated<EulerRotation>>(entity);
  if (rotation != nullptr || animatedRotation != nullptr) {
    const glm::vec3 angles = animatedRotation ? animatedRotation->value : rotation->value;
    p = types::rotationMatrixFromEulerAngles(angles) * p;
  }
  p = translation(origin) * p;

  const ecs::Entity reference = findReferenceAncestor(entities, entity);
  if (reference == ecs::nullEntity) {
    registry.emplaceOrReplace<Animated<LocalToParent>>(entity, Animated<LocalToParent>(LocalToParent{p}));
    registry.emplaceOrReplace<Animated<LocalToWorld>>(entity, Animated<LocalToWorld>(LocalToWorld{p}));
    return;
  }
  glm::mat4 w(1.0f);
  if (const auto* animatedWorld = std::as_const(registry).tryGet<Animated<LocalToWorld>>(reference)) {
    w = animatedWorld->value;
  } else if (const auto* world = std::as_const(registry).tryGet<LocalToWorld>(reference)) {
    w = world->value;
  }
  // A member of a group moves with the group's animation: the group's
  // animated local transform against its static one. Missing matrices count
  // as the identity.
  if (const auto* parent = std::as_const(registry).tryGet<Parent>(entity);
      parent != nullptr && registry.valid(parent->value) && registry.allOf<Group>(parent->value)) {
    const auto* groupAnimated = std::as_const(registry).tryGet<Animated<LocalToParent>>(parent->value);
    const auto* groupStatic = std::as_const(registry).tryGet<LocalToParent>(parent->value);
    const glm::mat4 animatedLocal = groupAnimated ? groupAnimated->value : glm::mat4(1.0f);
    const glm::mat4 staticLocal = groupStatic ? groupStatic->value : glm::mat4(1.0f);
    p = animatedLocal * types::invertTransform(staticLocal) * p;
  }
  registry.emplaceOrReplace<Animated<LocalToParent>>(entity, Animated<LocalToParent>(LocalToParent{p}));
  registry.emplaceOrReplace<Animated<LocalToWorld>>(entity, Animated<LocalToWorld>(LocalToWorld{w * p}));
}

}  // namespace qor::scene
