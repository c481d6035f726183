// The per-frame driver of the archival service: advances the request at the
// front of the queue (archival_service.h). The engine runs it outside
// implicit systems updates only.
#pragma once

#include "engine/entities/system.h"

namespace qor::scene::archival {

class ArchivalSystem final : public entities::System<ArchivalSystem> {
 public:
  void update(core::ServiceRegistry& services) const override;
};

}  // namespace qor::scene::archival
