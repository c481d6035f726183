// The systems that keep the hit geometry of framed design blocks (generated
// blocks and cameras aside) due for a rebuild through their block types: the
// first after a reset (camera or settings changed) names every block, the
// second after a change of what shapes blocks names the blocks whose inputs
// the engine's HitTestDataChanges recorded (every block when there is none,
// or when nothing is recorded yet). They note the blocks in the engine's
// PendingHitTestData, which the readers of the geometry build
// (pending_hit_test_data.h); an engine without that record builds them at
// once. Both clear every NeedsHitTestDataUpdateTag after a run.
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

}  // namespace qor::hittest
