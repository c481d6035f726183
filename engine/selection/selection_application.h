// How pointer selection changes the selection: the new list is worked out
// from the current selection and the hits, then handed to the editor
// action registered under "select".
#pragma once

#include <vector>

#include "engine/core/core_fwd.h"
#include "engine/ecs/entity.h"
#include "engine/ecs/fwd.h"

namespace qor::selection {

struct SelectionFlags {
  // Hits under a selected or kept block, or on another page than the last
  // selected block's, are dropped.
  bool respectHierarchy = false;
  // A hit replaces its kept descendants.
  bool removeDescendants = false;
  bool keepPrevious = false;
  bool keepPages = false;
  bool keepGroups = false;
};

// Empties PreviouslySelectedTag, combines the selection (last selected
// first) with the hits under the flags and runs "select" with the result.
void applySelection(core::ServiceRegistry& services, const std::vector<ecs::Entity>& hits, const SelectionFlags& flags);
// Runs "select" with {"ids":[...]}; nothing when no action has that key.
void runSelectAction(core::ServiceRegistry& services, const std::vector<ecs::Entity>& ids);
// The selected blocks, from the last selected back to the first.
std::vector<ecs::Entity> selectedBlocks(const ecs::Registry& registry);

}  // namespace qor::selection
