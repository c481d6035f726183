/*
 * Reads the design unit from the scene block's SceneProps; an invalid entity or a block without
 * that component gives false, so callers need no check first.
 */
#include "engine/snapping/pixel_snapping.h"

#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/scene_props.h"

namespace qor::snapping {

bool isPixelSnappingEnabled(const entities::SceneEntitiesService& scene, ecs::Entity sceneBlock, bool disabled) {
  if (disabled || !scene.registry.valid(sceneBlock)) return false;
  const auto* props = scene.registry.tryGet<designblocks::SceneProps>(sceneBlock);
  return props != nullptr && props->designUnit == types::DesignUnit::Pixel;
}

}  // namespace qor::snapping
