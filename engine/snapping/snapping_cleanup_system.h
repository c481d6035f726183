// Ends snapping interactions: a drag that ended, or an entity marked with
// FinishSnappingTag, loses its snapping state in the same pass, and guide
// gizmos of finished or destroyed sources go.
#pragma once

#include "engine/entities/system.h"

namespace qor::snapping {

class SnappingCleanupSystem final : public entities::System<SnappingCleanupSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::snapping
