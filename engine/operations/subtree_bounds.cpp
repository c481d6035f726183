/*
 * Walks down from a block, depth first, and grows one box over the world boxes it meets, starting
 * from the empty box.
 */
#include "engine/operations/subtree_bounds.h"

#include <functional>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/block_geometry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/scene/scene_components.h"

namespace qor::operations {

SubtreeBoundingBox getSubtreeBoundingBox(core::ServiceRegistry& services, ecs::Entity block) {
  const auto& entities = services.get<entities::SceneEntitiesService>();
  SubtreeBoundingBox box;
  const std::function<void(ecs::Entity)> widen = [&](ecs::Entity current) {
    const designblocks::BoundingBox own =
        designblocks::DesignBlockUtils::getGlobalBoundingBox(current, entities, false, true);
    const SubtreeBoundingBox ownBox{own.min.x, own.min.y, own.max.x, own.max.y};
    // A block without a proper box adds nothing, but its children are still visited. Boxes (0, 0,
    // 10, 10) and (5, 5, 30, 8) join to (0, 0, 30, 10).
    if (ownBox.isProper()) box.include(ownBox);
    if (const auto* children = entities.registry.tryGet<scene::Children>(current)) {
      for (const ecs::Entity child : children->value) {
        // Skipping a generated child skips all below it; the starting block itself is not tested.
        if (!entities.registry.allOf<designblocks::GeneratedDesignBlockTag>(child)) widen(child);
      }
    }
  };
  if (entities.registry.valid(block)) widen(block);
  return box;
}

}  // namespace qor::operations
