// Keeps the entity that stands for two or more selected blocks: created when
// a second block is selected, destroyed when at most one is, its set
// rewritten (and its update published) in every pass. It sits under the
// nearest common ancestor of the visible selected blocks (of all of them
// when none is visible), with an identity transform when it moves there.
#pragma once

#include "engine/entities/system.h"

namespace qor::ecs {
class Registry;
}

namespace qor::editor {

// Whether the multi-selection entity is out of step with the selection:
// missing for two or more selected blocks, left over for at most one, or
// listing other blocks than those selected.
bool multiSelectionOutOfStep(const ecs::Registry& reg);

class MultiSelectionSystem final : public entities::System<MultiSelectionSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
