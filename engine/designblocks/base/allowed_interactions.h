// Which transform interactions a block allows the user: from its lock, its
// "layer/..." scopes and, for a page, the page settings.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::settings {
struct QORSettings;
}

namespace qor::designblocks {

struct AllowedInteractions {
  bool crop = false;
  bool move = false;
  bool resize = false;
  bool rotate = false;
  bool flip = false;
};

namespace DesignBlockUtils {

// A transform-locked block allows nothing.
AllowedInteractions getAllowedInteractions(const entities::SceneEntitiesService& entities,
                                           const settings::QORSettings& settings, ecs::Entity block);

}  // namespace DesignBlockUtils

}  // namespace qor::designblocks
