/*
 * Grows one box over a block's subtree, walking it with an explicit stack instead of recursion.
 * Frame boxes and text ink boxes both go through the same filter before they are merged, so the
 * result is either still empty or finite with min no greater than max.
 */
#include "engine/export/hierarchy_bounds.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include <glm/common.hpp>
#include <glm/vec4.hpp>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/origin_relative_world.h"
#include "engine/designblocks/blocks/text/text_ink_bounds.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/text_block_kinds.h"
#include "engine/model/scene/scene_components.h"

namespace qor::exports {

namespace {

// The finite tests turn away NaN and the empty box with its infinite edges. A box of zero width or
// height passes, so min (3, 2) with max (3, 8) still counts.
bool usable(const designblocks::BoundingBox& box) {
  return std::isfinite(box.min.x) && std::isfinite(box.min.y) && std::isfinite(box.max.x) &&
         std::isfinite(box.max.y) && box.max.x >= box.min.x && box.max.y >= box.min.y;
}

void join(designblocks::BoundingBox& into, const designblocks::BoundingBox& box) {
  // An infinite edge let in here would stay, since no later min or max could pull it back.
  if (!usable(box)) return;
  into.min = glm::min(into.min, box.min);
  into.max = glm::max(into.max, box.max);
}

}  // namespace

designblocks::BoundingBox getHierarchyBoundingBox(core::ServiceRegistry& services, ecs::Entity block,
                                                  ecs::Entity origin) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  const auto& registry = entities.registry;
  designblocks::BoundingBox result;
  // Each block once, so that a damaged tree with a cycle ends.
  std::unordered_set<ecs::Entity> visited;
  std::vector<ecs::Entity> pending{block};
  while (!pending.empty()) {
    const ecs::Entity e = pending.back();
    pending.pop_back();
    // Validity comes first because the component reads below need a live entity.
    if (!registry.valid(e) || !visited.insert(e).second) continue;
    join(result, scene::frameBoundsFromOrigin(registry, e, origin));
    if (registry.allOf<designblocks::Text>(e)) {
      const glm::mat4 world(scene::worldFromOrigin(registry, e, origin));
      if (const auto ink = designblocks::getTextInkBounds(services, e);
          ink && registry.allOf<scene::LocalToWorld>(e)) {
        designblocks::BoundingBox mapped;
        // Under rotation two opposite corners are not enough: ink from (0, 0) to (10, 10) turned
        // by 45 degrees puts them at x = 0, while the other two reach x = -7.07 and 7.07.
        for (const glm::vec2 corner : {glm::vec2(ink->left, ink->top), glm::vec2(ink->right, ink->top),
                                       glm::vec2(ink->left, ink->bottom), glm::vec2(ink->right, ink->bottom)}) {
          const glm::vec4 p = world * glm::vec4(corner.x, corner.y, 0.0f, 1.0f);
          mapped.min = glm::min(mapped.min, glm::vec2(p));
          mapped.max = glm::max(mapped.max, glm::vec2(p));
        }
        join(result, mapped);
      }
    }
    if (const auto* children = registry.tryGet<scene::Children>(e)) {
      for (const ecs::Entity child : children->value) {
        // Skipping a generated child also skips everything below it; the starting block itself is
        // not tested.
        if (!registry.allOf<designblocks::GeneratedDesignBlockTag>(child)) pending.push_back(child);
      }
    }
  }
  return result;
}

}  // namespace qor::exports
