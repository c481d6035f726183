#include "engine/hittest/hit_test_data_systems.h"

#include <algorithm>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/model/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/hittest/hit_test_data_changes.h"
#include "engine/model/designblocks/components.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/selection/selection_components.h"

namespace qor::hittest {

namespace db = designblocks;

namespace {

// A block the rebuild of every block covers.
bool isRebuilt(const ecs::Registry& reg, ecs::Entity block) {
  return reg.valid(block) && reg.allOf<db::DesignBlockTag, db::DesignBlockFrame>(block) &&
         !reg.anyOf<db::GeneratedDesignBlockTag, db::Camera>(block);
}

// Adds to `blocks` those whose fill or shape is one of `served` (sorted).
void addServedBlocks(ecs::Registry& reg, const std::vector<ecs::Entity>& served,
                     std::vector<ecs::Entity>& blocks) {
  const auto serves = [&served](ecs::Entity e) { return std::binary_search(served.begin(), served.end(), e); };
  reg.view<db::Fill>().each([&](ecs::Entity block, const db::Fill& fill) {
    if (serves(fill.value)) blocks.push_back(block);
  });
  reg.view<db::DesignBlockShape>().each([&](ecs::Entity block, const db::DesignBlockShape& shape) {
    if (serves(shape.value)) blocks.push_back(block);
  });
}

// Rebuilds the blocks the record names and those the recorded fills and
// shapes serve, each once.
void rebuildChangedHitTestData(core::ServiceRegistry& registry, HitTestDataChanges& changes) {
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& types = registry.get<db::DesignBlocksRegistry>();
  auto& reg = entities.registry;
  std::vector<ecs::Entity> changed;
  changes.take(changed);
  std::vector<ecs::Entity> blocks;
  std::vector<ecs::Entity> served;
  for (const ecs::Entity e : changed) {
    if (isRebuilt(reg, e)) {
      blocks.push_back(e);
    } else if (reg.valid(e) && reg.anyOf<db::FillBlockTag, db::ShapeBlockTag>(e)) {
      // Only fill and shape blocks serve other blocks.
      served.push_back(e);
    }
  }
  if (!served.empty()) {
    std::sort(served.begin(), served.end());
    addServedBlocks(reg, served, blocks);
  }
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  // Until the rebuild is through: one left by an exception covers every block.
  changes.everything = true;
  for (const ecs::Entity block : blocks) {
    if (isRebuilt(reg, block)) rebuildHitTestData(entities, types, block);
  }
  reg.clear<NeedsHitTestDataUpdateTag>();
  // What the rebuild itself changed is built already.
  changes.rebuiltAll();
}

}  // namespace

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
  auto* changes = registry.getService<HitTestDataChanges>();
  if (changes != nullptr) {
    changes->connect(reg);
    changes->everything = true;
  }
  reg.view<db::DesignBlockTag, db::DesignBlockFrame>(ecs::exclude<db::GeneratedDesignBlockTag, db::Camera>)
      .each([&blocks](ecs::Entity e, db::DesignBlockFrame&) { blocks.push_back(e); });
  for (const ecs::Entity block : blocks) {
    if (reg.valid(block)) rebuildHitTestData(entities, types, block);
  }
  reg.clear<NeedsHitTestDataUpdateTag>();
  if (changes != nullptr) changes->rebuiltAll();
}

void HitTestDataGenerationSystem::update(core::ServiceRegistry& registry) const { rebuildAllHitTestData(registry); }

void HitTestDataUpdateSystem::update(core::ServiceRegistry& registry) const {
  auto* changes = registry.getService<HitTestDataChanges>();
  auto& reg = registry.get<entities::SceneEntitiesService>().registry;
  if (changes != nullptr) changes->connect(reg);
  if (changes == nullptr || changes->everything) {
    rebuildAllHitTestData(registry);
    return;
  }
  rebuildChangedHitTestData(registry, *changes);
}

}  // namespace qor::hittest
