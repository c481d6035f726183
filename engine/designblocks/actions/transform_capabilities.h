// Which interactive transforms (crop, move, resize, rotate, flip) a block
// allows, from its kind, its layout situation, the transform lock, the page
// settings, the editing role and its scopes.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"

namespace qor::settings {
struct QORSettings;
}

namespace qor::designblocks {

struct TransformCapabilities {
  bool crop = false;
  bool move = false;
  bool resize = false;
  bool rotate = false;
  bool flip = false;
  bool operator==(const TransformCapabilities&) const = default;
};

namespace DesignBlockUtils {

TransformCapabilities getTransformCapabilities(entities::SceneEntitiesService& entities,
                                               const settings::QORSettings& settings, ecs::Entity block);

}  // namespace DesignBlockUtils

}  // namespace qor::designblocks
