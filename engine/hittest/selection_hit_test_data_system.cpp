/*
 * Finds blocks whose hit geometry was built in the other selection state and notes them as
 * pending. The two selection tags supply the candidates, so the cost follows the size of the
 * selection and not that of the scene; nothing is rebuilt here.
 */
#include "engine/hittest/selection_hit_test_data_system.h"

#include <vector>

#include "engine/core/service_registry.h"
#include "engine/entities/entities_service.h"
#include "engine/hittest/pending_hit_test_data.h"
#include "engine/model/designblocks/block_frame.h"
#include "engine/model/designblocks/block_identity.h"
#include "engine/model/designblocks/generated_blocks.h"
#include "engine/model/designblocks/media_effect_animation_props.h"
#include "engine/model/hittest/hittest_components.h"
#include "engine/model/selection/selection_components.h"

namespace qor::hittest {

namespace {

namespace db = designblocks;

template <typename Tag>
void collectTagged(const ecs::Registry& reg, std::vector<ecs::Entity>& out) {
  // A tag without storage in the registry adds nothing.
  if (const auto* tags = reg.findStorage<Tag>()) out.insert(out.end(), tags->begin(), tags->end());
}

// A block the full rebuild covers whose data was built in another
// selection state.
bool isStale(const ecs::Registry& reg, ecs::Entity block) {
  if (!carriesHitTestData(reg, block)) return false;
  const auto* data = reg.tryGet<HitTestData>(block);
  // Without data there is no recorded state to compare, so such a block does not count as stale.
  return data != nullptr && data->builtSelected != reg.allOf<selection::SelectedTag>(block);
}

}  // namespace

void SelectionHitTestDataSystem::update(core::ServiceRegistry& registry) const {
  auto& reg = registry.get<entities::SceneEntitiesService>().registry;
  std::vector<ecs::Entity> candidates;
  collectTagged<selection::SelectedTag>(reg, candidates);
  // A block with both tags is listed twice and can be noted twice.
  collectTagged<selection::PreviouslySelectedTag>(reg, candidates);
  notePendingHitTestData(registry, [&](PendingHitTestData& pending) {
    for (const ecs::Entity block : candidates) {
      if (isStale(reg, block)) pending.add(block);
    }
  });
}

}  // namespace qor::hittest
