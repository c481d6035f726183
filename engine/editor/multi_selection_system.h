// Keeps the entity that stands for two or more selected blocks: created when
// a second block is selected, destroyed when at most one is, its set
// rewritten (and its update published) in every pass. It sits under the
// nearest common ancestor of the visible selected blocks (of all of them
// when none is visible), with an identity transform when it moves there.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class MultiSelectionSystem final : public entities::System<MultiSelectionSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
