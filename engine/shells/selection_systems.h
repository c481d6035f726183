// Selection components and systems the engine's schedule and event wiring
// name. Owed by the hit testing, selection and input area: until it is built
// these are plain records and the systems select nothing.
#pragma once

#include <set>

#include "engine/ecs/entity.h"
#include "engine/shells/events_components.h"
#include "engine/shells/shell_systems.h"

namespace qor::selection {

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

class UpdateMultiSelectionSystem final : public shells::UnbuiltSystem<UpdateMultiSelectionSystem> {};
class HitTestResultToSelectionSystem final : public shells::UnbuiltSystem<HitTestResultToSelectionSystem> {};
class AutoSelectPageSystem final : public shells::UnbuiltSystem<AutoSelectPageSystem> {};

}  // namespace qor::selection
