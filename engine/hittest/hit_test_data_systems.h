// The systems that rebuild the hit geometry of framed design blocks
// (generated blocks and cameras aside) through their block types: the first
// after a reset (camera or settings changed), the second after a change of
// what shapes blocks. The second rebuilds only the blocks whose inputs the
// engine's HitTestDataChanges recorded (every block when there is none, or
// when nothing is recorded yet). Both clear every NeedsHitTestDataUpdateTag
// after a run.
#pragma once

#include "engine/ecs/entity.h"
#include "engine/entities/entities_fwd.h"
#include "engine/entities/system.h"

namespace qor::designblocks {
class DesignBlocksRegistry;
}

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

// Rebuilds one block's data through its block type and notes the selection
// state it was built in; a block without a registered type keeps its data.
void rebuildHitTestData(entities::SceneEntitiesService& entities, designblocks::DesignBlocksRegistry& types,
                        ecs::Entity block);

}  // namespace qor::hittest
