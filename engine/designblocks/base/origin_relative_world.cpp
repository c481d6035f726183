/*
 * Composes a block's matrix in double precision from local transforms, so that a distant origin's
 * translation stays out of the product. A caller takes the origin from worldOriginFor,
 * worldFromOrigin walks from the block up to it, and frameBoundsFromOrigin puts the laid-out frame
 * through the resulting matrix.
 */
#include "engine/designblocks/base/origin_relative_world.h"

#include <utility>

#include "engine/designblocks/base/laid_out_scene.h"
#include "engine/designblocks/base/world_transform.h"
#include "engine/model/designblocks/group_props.h"
#include "engine/model/designblocks/page_props.h"
#include "engine/model/designblocks/timeline_props.h"
#include "engine/model/scene/scene_components.h"

namespace qor::scene {

namespace {

glm::dmat4 worldOf(const ecs::Registry& registry, ecs::Entity block) {
  const auto* world = std::as_const(registry).tryGet<LocalToWorld>(block);
  return world != nullptr ? glm::dmat4(world->value) : glm::dmat4(1.0);
}

}  // namespace

ecs::Entity worldOriginFor(const ecs::Registry& registry, ecs::Entity root) {
  if (!registry.valid(root) || registry.allOf<SceneTag>(root)) return ecs::nullEntity;
  if (registry.anyOf<designblocks::Group, designblocks::Track>(root)) return findReferenceAncestor(registry, root);
  return root;
}

glm::dmat4 worldFromOrigin(const ecs::Registry& registry, ecs::Entity block, ecs::Entity origin) {
  if (!registry.allOf<LocalToWorld>(block)) return glm::dmat4(1.0);
  if (origin == ecs::nullEntity || !registry.valid(origin)) return worldOf(registry, block);
  glm::dmat4 originLinear = worldOf(registry, origin);
  // Taking 1 off w leaves 0 there, so the subtraction in the fallback below keeps the w of the
  // moved matrix at 1.
  const glm::dvec4 originTranslation = originLinear[3] - glm::dvec4(0.0, 0.0, 0.0, 1.0);
  originLinear[3] = glm::dvec4(0.0, 0.0, 0.0, 1.0);
  glm::dmat4 chain(1.0);
  ecs::Entity at = block;
  // Bounded by the number of entities, so that a cycle cannot hang the walk.
  for (std::size_t steps = registry.alive() + 1; at != origin; --steps) {
    // The null entity, a spent step count and a missing local transform all end the walk in the
    // same fallback.
    const auto* local = at != ecs::nullEntity && steps > 0 ? registry.tryGet<LocalToParent>(at) : nullptr;
    if (local == nullptr) {
      // Not below the origin: its world matrix, moved.
      glm::dmat4 moved = worldOf(registry, block);
      moved[3] -= originTranslation;
      return moved;
    }
    // The walk goes outwards, so each ancestor's matrix multiplies from the left: a block at 5 in
    // a parent at 10 ends at 15. When the block is the origin the loop never runs, and the result
    // is the origin's linear part.
    chain = glm::dmat4(local->value) * chain;
    at = findReferenceAncestor(registry, at);
  }
  return originLinear * chain;
}

designblocks::BoundingBox frameBoundsFromOrigin(const ecs::Registry& registry, ecs::Entity block, ecs::Entity origin,
                                                bool includeMargins) {
  const auto* frame = designblocks::LaidOutScene::duringPass(registry).frame(block);
  if (frame == nullptr || !registry.allOf<LocalToWorld>(block)) return {};
  glm::vec4 outsets(0.0f);
  if (const auto* page = std::as_const(registry).tryGet<designblocks::Page>(block);
      includeMargins && page != nullptr && page->marginEnabled) {
    outsets = page->margin;
  }
  // Narrowed to float only here, after the composition in double.
  return designblocks::DesignBlockUtils::transformFrameBounds(glm::mat4(worldFromOrigin(registry, block, origin)),
                                                              *frame, outsets);
}

}  // namespace qor::scene
