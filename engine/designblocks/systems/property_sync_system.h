// Once per update pass, after post-layout: replays the property changes
// recorded on blocks (DirtySyncProperties) on the blocks that take those
// properties from them, with the scene's component events muted.
#pragma once

#include "engine/entities/system.h"

namespace qor::designblocks {

class PropertySyncSystem final : public entities::System<PropertySyncSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::designblocks
