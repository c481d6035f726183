// Moves resource loads forward once per pass of the frame loop and wakes the
// blocks that waited for a load that finished: their WaitingOnResource gives
// way to a PendingDoneTag.
#pragma once

#include "engine/entities/system.h"

namespace qor::resource {

class ResourceProgressionSystem final : public entities::System<ResourceProgressionSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::resource
