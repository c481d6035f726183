/*
 * Builds a block's outline by asking its shape block for a path and moving that path into the
 * parent's coordinates. The shape fills a cache local to the call, and a copy of the cached path
 * is then transformed by the block's placement, so no outline is kept between calls.
 */
#include "engine/designblocks/base/block_outline.h"

#include <glm/mat3x3.hpp>
#include <utility>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/designblocks/shape_outline.h"
#include "engine/model/scene/scene_components.h"

namespace qor::designblocks {

gfx::Path getBlockOutline(core::ServiceRegistry& services, ecs::Entity block) {
  auto& entities = services.get<SceneEntitiesService>();
  auto& registry = entities.registry;
  const auto* frame = std::as_const(registry).tryGet<DesignBlockFrame>(block);
  const auto* shape = std::as_const(registry).tryGet<DesignBlockShape>(block);
  if (frame == nullptr || shape == nullptr || !registry.valid(shape->value)) return gfx::Path{};
  // Held by value because updateShapePath gets the services and could change the registry, after
  // which a component pointer may no longer hold.
  const DesignBlockFrame frameCopy = *frame;
  CachedShapePath cache;
  services.get<DesignBlocksRegistry>().getOf(entities, shape->value)
      .updateShapePath(services, shape->value, ShapePathRequest{frameCopy, cache});
  if (!cache.path) return gfx::Path{};
  gfx::Path outline = *cache.path;
  outline.transform(blockPlacementInParent(registry, block, frameCopy));
  return outline;
}

glm::mat3 blockPlacementInParent(const ecs::Registry& registry, ecs::Entity block, const DesignBlockFrame& frame) {
  glm::mat3 placement(1.0f);
  if (const auto* local = std::as_const(registry).tryGet<scene::LocalToParent>(block)) {
    // The 2D affine part of the block's transform.
    const glm::mat4& m = local->value;
    placement[0] = glm::vec3(m[0][0], m[0][1], 0.0f);
    placement[1] = glm::vec3(m[1][0], m[1][1], 0.0f);
    // Column 3 of the 4x4 matrix holds the translation, and its z is dropped: an unrotated,
    // unscaled block at (30, 40, 5) maps its point (10, 0) to (40, 40).
    placement[2] = glm::vec3(m[3][0], m[3][1], 1.0f);
  } else {
    placement[2] = glm::vec3(frame.origin.x, frame.origin.y, 1.0f);
  }
  return placement;
}

}  // namespace qor::designblocks
