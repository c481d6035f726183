/*
 * Looks the frame up in the registry on each call, so no frame is cached.
 */
#include "engine/designblocks/base/laid_out_scene.h"

#include "engine/ecs/registry.h"

namespace qor::designblocks {

const DesignBlockFrame* LaidOutScene::frame(ecs::Entity block) const {
  return registry_.tryGet<DesignBlockFrame>(block);
}

}  // namespace qor::designblocks
