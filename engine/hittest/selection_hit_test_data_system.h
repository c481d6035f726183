// Notes for a rebuild (pending_hit_test_data.h) the hit geometry of the
// blocks whose selection changed since their data was built, and of no
// others: a selection change leaves the geometry of the rest of the scene as
// it is. The candidates are the
// selected blocks and those deselected since the last pointer selection
// (PreviouslySelectedTag).
#pragma once

#include "engine/entities/system.h"

namespace qor::hittest {

class SelectionHitTestDataSystem final : public entities::System<SelectionHitTestDataSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::hittest
