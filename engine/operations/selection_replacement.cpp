/*
 * Compares the tagged blocks with the wanted list in two passes, removals first, and touches only
 * those that differ, so a block in both keeps its tags.
 */
#include "engine/operations/selection_replacement.h"

#include <algorithm>

#include "engine/ecs/registry.h"
#include "engine/entities/entities_service.h"
#include "engine/model/selection/selection_components.h"

namespace qor::selection {

bool deselectAllExcept(entities::SceneEntitiesService& entities, const std::vector<ecs::Entity>& blocks) {
  auto& registry = entities.registry;
  const auto& tags = registry.storage<SelectedTag>();
  // A copy, since the loop below removes tags from the storage it would be walking.
  const std::vector<ecs::Entity> current(tags.begin(), tags.end());
  bool changed = false;
  for (const ecs::Entity block : current) {
    if (std::find(blocks.begin(), blocks.end(), block) != blocks.end()) continue;
    registry.remove<SelectedTag>(block);
    registry.getOrEmplace<PreviouslySelectedTag>(block);
    registry.remove<HoveringTag>(block);
    changed = true;
  }
  for (const ecs::Entity block : blocks) {
    // Also skips the second of two equal entries, already tagged by the first.
    if (!registry.valid(block) || registry.allOf<SelectedTag>(block)) continue;
    registry.emplace<SelectedTag>(block);
    changed = true;
  }
  return changed;
}

}  // namespace qor::selection
