// Folds the committed mouse button and move events of a pass into the input
// state's history (button events first, by timestamp, then moves), positions
// less the safe-area centring offset, and marks the state changed.
#pragma once

#include "engine/entities/system.h"

namespace qor::inputs {

class InputSystem final : public entities::System<InputSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::inputs
