#include "engine/hittest/hit_test_data_systems.h"

#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/selection/selection_components.h"

namespace qor::hittest {

namespace db = designblocks;

void rebuildHitTestData(entities::SceneEntitiesService& entities, db::DesignBlocksRegistry& types, ecs::Entity block) {
  auto& reg = entities.registry;
  const auto* type = reg.tryGet<db::DesignBlockType>(block);
  if (type == nullptr) return;
  // A key that names no registered type has no geometry to build.
  db::IDesignBlock* blockType = types.tryGet(type->key);
  if (blockType == nullptr) return;
  blockType->updateHitTestData(entities, types, block);
  // Bookkeeping for the selection-scoped rebuild, not geometry: no signal.
  if (auto* data = reg.tryGet<HitTestData>(block)) data->builtSelected = reg.allOf<selection::SelectedTag>(block);
}

void rebuildAllHitTestData(core::ServiceRegistry& registry) {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& types = registry.get<db::DesignBlocksRegistry>();
  auto& reg = entities.registry;
  std::vector<ecs::Entity> blocks;
  reg.view<db::DesignBlockTag, db::DesignBlockFrame>(ecs::exclude<db::GeneratedDesignBlockTag, db::Camera>)
      .each([&blocks](ecs::Entity e, db::DesignBlockFrame&) { blocks.push_back(e); });
  for (const ecs::Entity block : blocks) {
    if (reg.valid(block)) rebuildHitTestData(entities, types, block);
  }
  reg.clear<NeedsHitTestDataUpdateTag>();
}

void HitTestDataGenerationSystem::update(core::ServiceRegistry& registry) const { rebuildAllHitTestData(registry); }

void HitTestDataUpdateSystem::update(core::ServiceRegistry& registry) const { rebuildAllHitTestData(registry); }

}  // namespace qor::hittest
