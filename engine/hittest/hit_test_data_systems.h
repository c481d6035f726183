// The systems that rebuild the hit geometry of every framed design block
// (generated blocks and cameras aside) through its block type: the first
// after a reset (camera or settings changed), the second after a change of
// what shapes blocks. Both clear every NeedsHitTestDataUpdateTag after a run.
#pragma once

#include "engine/entities/system.h"

namespace qor::hittest {

class HitTestDataGenerationSystem final : public entities::System<HitTestDataGenerationSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

class HitTestDataUpdateSystem final : public entities::System<HitTestDataUpdateSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

// The body both systems share.
void rebuildAllHitTestData(core::ServiceRegistry& registry);

}  // namespace qor::hittest
