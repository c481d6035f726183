// Clicks become point selection requests: a plain press selects at once
// among blocks without groups (and, unless the scene is free or Command is
// held, without pages); a single or double release selects again with
// groups and pages and marks the result clicked; Shift or Command releases
// toggle.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class SelectionSystem final : public entities::System<SelectionSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
