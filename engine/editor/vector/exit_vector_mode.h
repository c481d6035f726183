// Ends the vector edit mode: a double click away from the draggable handles
// (no drag going on) or losing the one editable block switches back to the
// transform mode; any end of the mode removes the handles, gizmos and every
// vector edit component. A block whose shape was replaced while editing
// loses its path data, which the handle system builds afresh.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class ExitVectorModeSystem final : public entities::System<ExitVectorModeSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
