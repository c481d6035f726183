// Selection records: the selected, clicked and hovered blocks and the
// multi-selection. Plain records until the selection area is built.
#pragma once

#include <set>

#include "engine/ecs/entity.h"

namespace qor::selection {

struct SelectedTag {};
// Marks the blocks of the latest click.
struct ClickedTag {};

// On the entity that stands for a selection of several blocks: the selected
// blocks, ordered by ascending entity id.
struct MultiSelection {
  std::set<ecs::Entity> blocks;
  bool operator==(const MultiSelection&) const = default;
};

struct PreviouslySelectedTag {};
struct HoveringTag {};
struct HideHandlesAndOutline {};
struct SelectionPoint {};
struct SelectionFrame {};

}  // namespace qor::selection
