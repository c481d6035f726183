// Turns the selection state into outlines, rebuilt in every pass as
// one-frame gizmos: drop-target pages, pages, selected blocks with their
// enclosing group, the frame around the whole selection, hovered blocks
// (with their group in "Direct" mode) and, on request, every placeholder.
// Nothing is outlined while something plays; while the selection is moved
// by its move handle only drop targets are.
#pragma once

#include "engine/entities/system.h"

namespace qor::editor {

class SelectionAndHoverVisualizationSystem final : public entities::System<SelectionAndHoverVisualizationSystem> {
 public:
  void update(core::ServiceRegistry& registry) const override;
};

}  // namespace qor::editor
