// Pulls a dragged handle onto the edges and centres of the other blocks on
// the pages of the dragged blocks and of those pages, within
// "positionSnappingThreshold" screen pixels (times the pixel ratio), and
// leaves the guides it aligned with on the handle (PositionSnappingData).
#pragma once

#include "engine/entities/system.h"

namespace qor::snapping {

class HandleSnapSystem final : public entities::System<HandleSnapSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::snapping
