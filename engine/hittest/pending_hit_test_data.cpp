#include "engine/hittest/pending_hit_test_data.h"

#include <algorithm>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/designblocks/base/design_block.h"
#include "engine/entities/entities_service.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/selection/selection_components.h"

namespace qor::hittest {

namespace db = designblocks;

bool carriesHitTestData(const ecs::Registry& reg, ecs::Entity block) {
  return reg.valid(block) && reg.allOf<db::DesignBlockTag, db::DesignBlockFrame>(block) &&
         !reg.anyOf<db::GeneratedDesignBlockTag, db::Camera>(block);
}

namespace {

// Builds one block's data through its block type and notes the selection
// state it was built in; a block without a registered type keeps its data.
void buildBlock(entities::SceneEntitiesService& entities, db::DesignBlocksRegistry& types, ecs::Entity block) {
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

void sortUnique(std::vector<ecs::Entity>& blocks) {
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
}

// The blocks to build, in the registry's view order for every block, else
// ascending and each once.
std::vector<ecs::Entity> blocksToBuild(ecs::Registry& reg, const PendingHitTestData& pending) {
  std::vector<ecs::Entity> blocks;
  if (pending.everyBlock()) {
    reg.view<db::DesignBlockTag, db::DesignBlockFrame>(ecs::exclude<db::GeneratedDesignBlockTag, db::Camera>)
        .each([&blocks](ecs::Entity e, db::DesignBlockFrame&) { blocks.push_back(e); });
    return blocks;
  }
  blocks = pending.blocks();
  sortUnique(blocks);
  return blocks;
}

// Builds the blocks of the record and empties it; a throw leaves it as it
// was.
void build(core::ServiceRegistry& registry, PendingHitTestData& pending) {
  if (pending.empty()) return;
  auto& entities = registry.get<entities::SceneEntitiesService>();
  auto& types = registry.get<db::DesignBlocksRegistry>();
  auto& reg = entities.registry;
  for (const ecs::Entity block : blocksToBuild(reg, pending)) {
    // A block noted earlier may have gone since, or lost its frame.
    if (carriesHitTestData(reg, block)) buildBlock(entities, types, block);
  }
  pending.clear();
}

}  // namespace

bool PendingHitTestData::holds(ecs::Entity block) const {
  return everyBlock_ || std::find(blocks_.begin(), blocks_.end(), block) != blocks_.end();
}

void PendingHitTestData::drop(ecs::Entity block) {
  if (everyBlock_) return;
  std::erase(blocks_, block);
  compacted_ = std::min(compacted_, blocks_.size());
}

void PendingHitTestData::compact(std::size_t liveEntities) {
  // Below 64 entries nothing is worth sorting.
  if (everyBlock_ || blocks_.size() <= std::max<std::size_t>(2 * compacted_, 64)) return;
  sortUnique(blocks_);
  compacted_ = blocks_.size();
  if (blocks_.size() > liveEntities) addEveryBlock();
}

void buildPendingHitTestData(core::ServiceRegistry& registry) {
  if (auto* pending = registry.getService<PendingHitTestData>()) build(registry, *pending);
}

void buildPendingHitTestDataOf(core::ServiceRegistry& registry, ecs::Entity block) {
  auto* pending = registry.getService<PendingHitTestData>();
  if (pending == nullptr || !pending->holds(block)) return;
  auto& entities = registry.get<entities::SceneEntitiesService>();
  if (carriesHitTestData(entities.registry, block)) {
    buildBlock(entities, registry.get<db::DesignBlocksRegistry>(), block);
  }
  pending->drop(block);
}

void notePendingHitTestData(core::ServiceRegistry& registry, utils::FunctionRef<void(PendingHitTestData&)> note) {
  if (auto* pending = registry.getService<PendingHitTestData>()) {
    note(*pending);
    pending->compact(registry.get<entities::SceneEntitiesService>().registry.alive());
    return;
  }
  PendingHitTestData now;
  note(now);
  build(registry, now);
}

}  // namespace qor::hittest
