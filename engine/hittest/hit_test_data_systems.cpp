#include "engine/hittest/hit_test_data_systems.h"

#include <algorithm>
#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/hittest/hit_test_data_changes.h"
#include "engine/hittest/pending_hit_test_data.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/designblocks/render_blocks.h"
#include "engine/model/hittest/hittest_components.h"

namespace qor::hittest {

namespace db = designblocks;

namespace {

// Notes in `pending` the blocks whose fill or shape is one of `served`
// (sorted): those each served block names as its users, or, when one names
// none, those of every block's fill and shape that is one of them.
void addServedBlocks(ecs::Registry& reg, const std::vector<ecs::Entity>& served, PendingHitTestData& pending) {
  const auto serves = [&served](ecs::Entity e) { return std::binary_search(served.begin(), served.end(), e); };
  const auto named = [&reg](ecs::Entity e) { return reg.allOf<db::RenderBlockConnections>(e); };
  if (std::all_of(served.begin(), served.end(), named)) {
    for (const ecs::Entity e : served) {
      for (const ecs::Entity user : reg.get<db::RenderBlockConnections>(e).connections) {
        if (!reg.valid(user)) continue;
        const auto* fill = reg.tryGet<db::Fill>(user);
        const auto* shape = reg.tryGet<db::DesignBlockShape>(user);
        if ((fill != nullptr && fill->value == e) || (shape != nullptr && shape->value == e)) pending.add(user);
      }
    }
    return;
  }
  reg.view<db::Fill>().each([&](ecs::Entity block, const db::Fill& fill) {
    if (serves(fill.value)) pending.add(block);
  });
  reg.view<db::DesignBlockShape>().each([&](ecs::Entity block, const db::DesignBlockShape& shape) {
    if (serves(shape.value)) pending.add(block);
  });
}

// Notes the blocks the record names and those the recorded fills and
// shapes serve.
void addChangedBlocks(ecs::Registry& reg, HitTestDataChanges& changes, PendingHitTestData& pending) {
  std::vector<ecs::Entity> changed;
  changes.take(changed);
  std::vector<ecs::Entity> served;
  for (const ecs::Entity e : changed) {
    if (carriesHitTestData(reg, e)) {
      pending.add(e);
    } else if (reg.valid(e) && reg.anyOf<db::FillBlockTag, db::ShapeBlockTag>(e)) {
      // Only fill and shape blocks serve other blocks.
      served.push_back(e);
    }
  }
  if (served.empty()) return;
  std::sort(served.begin(), served.end());
  addServedBlocks(reg, served, pending);
}

// Notes what a run rebuilds: every block when `everyBlock`, else what
// changed. Then clears the update tags and starts a new change record.
void noteRebuild(core::ServiceRegistry& registry, bool everyBlock) {
  auto& reg = registry.get<entities::SceneEntitiesService>().registry;
  auto* changes = registry.getService<HitTestDataChanges>();
  if (changes != nullptr) changes->connect(reg);
  notePendingHitTestData(registry, [&](PendingHitTestData& pending) {
    if (everyBlock || changes == nullptr || changes->everything) {
      pending.addEveryBlock();
    } else {
      addChangedBlocks(reg, *changes, pending);
    }
    reg.clear<NeedsHitTestDataUpdateTag>();
    // The cleared tags are no change of geometry.
    if (changes != nullptr) changes->forget();
  });
}

}  // namespace

void HitTestDataGenerationSystem::update(core::ServiceRegistry& registry) const { noteRebuild(registry, true); }

void HitTestDataUpdateSystem::update(core::ServiceRegistry& registry) const { noteRebuild(registry, false); }

}  // namespace qor::hittest
